/*
 * Turns XML requests for member cards into operations and their outcomes back into answer
 * documents. Serve parses the request and has MemberOperationOf pick the operation by type and
 * positions; a recognised one goes to SubmitXml together with a callback that logs the outcome and
 * stores the document built from MemberResponse. A request that yields no operation is logged and
 * finished through `done` directly, without reaching Submit_.
 */
#include "frontends/xml/MemberXml.h"

#include <memory>

#include "frontends/xml/RequestDocument.h"
#include "frontends/xml/XmlTurn.h"
#include "log/LogFileUnit.h"
#include "text/Errors.h"
#include "text/StringUtils.h"

namespace {

// The card family at an optional position: its whole number, or the hotel's own card when
// the position is absent or holds no whole number.
int32_t ChannelAt(const TRequestDocument& request, int position) {
  const std::optional<std::string> text = request.Field(position);
  if (!text) return HotelMemberChannel;
  return ParseDecimal32(*text).value_or(HotelMemberChannel);
}

}  // namespace

std::optional<TMemberOperation> MemberOperationOf(const TRequestDocument& document,
                                                  const std::string& type) {
  if (type == "WriteMemberCard") {
    TWriteMemberCard write;
    write.CardNo = document.Required(1);
    write.Text2 = document.Required(2);
    write.Text3 = document.Required(3);
    write.Text4 = document.Required(4);
    write.Channel = ChannelAt(document, 5);
    return write;
  }
  if (type == "ReadMemberCard") {
    const std::string flagText = document.Required(1);
    const std::optional<int32_t> flag = ParseDecimal32(flagText);
    // A flag that is no number fails the request, while ChannelAt falls back to a default.
    if (!flag) throw EConvertError("'" + flagText + "' is not a valid integer value");
    TReadMemberCard read;
    // Only 1 gives true: a flag of 0 or 2 is accepted and gives false.
    read.ReadFlag = *flag == 1;
    read.Channel = ChannelAt(document, 2);
    return read;
  }
  if (type == "PrintMemberCard") {
    TPrintMemberCard print;
    print.CardNo = document.Required(1);
    print.PrintText = document.Required(2);
    return print;
  }
  return std::nullopt;
}

TXmlAnswer MemberResponse(const TMemberOperation& operation, const TMemberOutcome& outcome) {
  const bool ok = outcome.Result == TOutcomeResult::Done;
  std::string message;
  // These stay empty unless a branch below fills them, so a failed read answers with five empty
  // elements rather than leaving them out.
  std::string cardNo, password, expireDate, guestName, score;
  if (const auto* write = std::get_if<TWriteMemberCard>(&operation)) {
    message = ok ? "写卡成功" : "写卡失败";
    cardNo = write->CardNo;
  } else if (std::holds_alternative<TReadMemberCard>(operation)) {
    message = ok ? "读卡成功" : "读卡失败";
    if (ok) {
      cardNo = outcome.CardNo;
      password = outcome.Password;
      expireDate = outcome.ExpireDate;
      guestName = outcome.GuestName;
      score = outcome.Score;
    }
  } else {
    message = ok ? "打印卡成功" : "打印卡失败";
  }
  // RequestID is left unset and goes out as an empty element.
  TXmlAnswer response;
  response.ResultCode = ok ? "200" : "500";
  response.ResultMessage = message;
  response.Elements = {{"CardNo", cardNo},
                       {"ExpireDate", expireDate},
                       {"GuestName", guestName},
                       {"Score", score},
                       {"Password", password}};
  return response;
}

void TMemberXml::Serve(const std::string& request, std::function<bool()> wanted,
                       std::function<void(TXmlReply)> done) {
  // Holds its own copies of the log pointer and the request text, so it can run after Serve has
  // returned.
  const auto logRequest = [log = Log_, request] { LogLine(log, "收到消息: \r\n" + request); };
  std::optional<TMemberOperation> operation;
  try {
    const TRequestDocument document(request);
    operation = MemberOperationOf(document, document.Type());
  } catch (...) {
  }
  if (!operation) {
    // Nothing for the device: logged as it arrives, not answered; one that can't be read
    // ends as an error.
    logRequest();
    TXmlReply reply;
    reply.TakenUp = true;
    try {
      const TRequestDocument document(request);
      // Repeats the first attempt for its exception alone: an unknown type returns empty and
      // leaves Error false, while a malformed document or a missing position throws and sets it.
      MemberOperationOf(document, document.Type());
    } catch (...) {
      reply.Error = true;
    }
    done(reply);
    return;
  }
  SubmitXml<TMemberOutcome>(
      Submit_, *operation, std::move(wanted), logRequest,
      [log = Log_](const TMemberOperation& operation, const TMemberOutcome& outcome,
                   TXmlReply& reply) {
        reply.Outcome = outcome.Result;
        LogLine(log, OutcomeLine(operation, outcome));
        reply.Document = MemberResponse(operation, outcome).ToXml();
      },
      std::move(done));
}
