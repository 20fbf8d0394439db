/*
 * Turns door-lock XML requests into encoder operations and their outcomes into answer documents.
 * TDoorlockXml::Serve first reads a request without logging. One that gives an operation goes to
 * SubmitXml with callbacks that log the start, apply the keep-open element and build the answer.
 * One that gives none is read again with the log on, through UnreadExchange, and its reply is
 * passed on before Serve returns. The keep-open flag is shared by all requests of the object, and
 * is atomic because arrival and the encoder's turn can be on different threads.
 */
#include "frontends/xml/DoorlockXml.h"

#include <memory>

#include "frontends/xml/LoggedExchange.h"
#include "frontends/xml/RequestDocument.h"
#include "frontends/xml/XmlTurn.h"
#include "log/LogFileUnit.h"
#include "settings/SysOptionUnit.h"
#include "text/Errors.h"

TXmlAnswer DoorlockAnswer(uint64_t CardNo) {
  TXmlAnswer answer;
  answer.Elements = {{"CardNo", std::to_string(CardNo)}};
  // The door lock's PMS reads its answers' values as they are, unescaped.
  answer.Escaped = false;
  return answer;
}

namespace {

// A shifted time that a card can't carry ends the request as a date that does not parse,
// before the next field is read; logged why to `log`, unless the request is read only to learn
// its operation (no log; it is read again, logged, when it can't be).
void CheckShifted(TDateTime (*check)(TDateTime, const TSysOption&, const TLogFile*),
                  bool (*carries)(TDateTime, const TSysOption&), TDateTime time,
                  const TSysOption& settings, const TLogFile* log) {
  // The shifted time that check returns is not used: the issue keeps the times the request gave,
  // and the call is made for its log line and its error.
  if (log != nullptr)
    check(time, settings, log);
  else if (!carries(time, settings))
    throw EConvertError("a stay a card can't carry");
}

TDoorlockRequest IssueOf(const TRequestDocument& request, const TSysOption& settings,
                         const TLogFile* log) {
  TIssueCard issue;
  issue.Stay.RegisterId = request.Required(1);
  issue.Stay.BuildingCode = request.Required(2);
  issue.Stay.FloorCode = request.Required(3);
  issue.Stay.RoomCode = request.Required(4);
  issue.Stay.GuestName = request.Required(5);
  issue.CheckInTime = StrToDateTime(request.Required(6) + " " + request.Required(7));
  CheckShifted(CardCheckIn, CardCarriesCheckIn, issue.CheckInTime, settings, log);
  issue.CheckOutTime = StrToDateTime(request.Required(8) + " " + request.Required(9));
  CheckShifted(CardCheckOut, CardCarriesCheckOut, issue.CheckOutTime, settings, log);
  issue.IsCopy = RequestBool(request.Required(10));
  TDoorlockRequest read{issue, std::nullopt};
  // An absent field 11 leaves KeepOpen empty, which differs from false: Serve then leaves the
  // shared flag as it was.
  if (const std::optional<std::string> keepOpen = request.Field(11))
    read.KeepOpen = RequestBool(*keepOpen);
  return read;
}

}  // namespace

std::optional<TDoorlockRequest> DoorlockRequestOf(const TRequestDocument& document,
                                                  const std::string& type,
                                                  const TSysOption& settings, const TLogFile* log) {
  if (type == "IssueCard") return IssueOf(document, settings, log);
  // A read or an erase takes no field from the document, so nothing in the rest of it can make
  // these two fail.
  if (type == "ReadCard") return TDoorlockRequest{TReadCard{}, std::nullopt};
  if (type == "EraseCard") return TDoorlockRequest{TEraseCard{}, std::nullopt};
  return std::nullopt;
}

TXmlAnswer DoorlockResponse(const TDoorlockOperation& operation, const TDoorlockOutcome& outcome) {
  const bool ok = outcome.Result == TOutcomeResult::Done;
  std::string message;
  uint64_t cardNo = 0;
  if (std::holds_alternative<TIssueCard>(operation)) {
    message = ok ? "发卡成功" : "发卡失败";
    // A failed issue still reports its card number. A failed read and every erase keep the 0 that
    // cardNo starts with.
    cardNo = outcome.CardNo;
  } else if (std::holds_alternative<TReadCard>(operation)) {
    message = ok ? "读卡成功" : "读卡失败";
    if (ok) cardNo = outcome.CardNo;
  } else if (std::holds_alternative<TEraseCard>(operation)) {
    message = ok ? "注销卡成功 " : "注销卡失败 ";
  } else {
    // A checkout comes through the FIAS link only; no XML request makes one.
    message = ok ? "退房已记录" : "退房记录失败";
  }
  TXmlAnswer response = DoorlockAnswer(cardNo);
  response.ResultCode = ok ? "200" : "500";
  response.ResultMessage = message;
  return response;
}

TDoorlockXml::TDoorlockXml(TDoorlockSubmit submit, const TSysOption& settings, const TLogFile* log,
                           bool keepOpen)
    : Submit_(std::move(submit)), Settings_(settings), Log_(log), KeepOpen_(keepOpen) {}

void TDoorlockXml::Serve(const std::string& request, std::function<bool()> wanted,
                         std::function<void(TXmlReply)> done) {
  std::optional<TDoorlockRequest> read;
  try {
    const TRequestDocument document(request);
    // The null log keeps this reading silent, since a request with an operation is logged only
    // when its turn comes. An error and an unknown type both leave `read` empty; the second
    // reading below tells them apart.
    read = DoorlockRequestOf(document, document.Type(), Settings_, nullptr);
  } catch (...) {
  }
  if (!read) {
    // Nothing for the encoder: the request is logged as it always was, at once.
    done(UnreadExchange(
        Log_, request,
        [this](const TRequestDocument& document, const std::string& type) {
          // Only whether this raises matters, so the result is dropped. An unknown type returns
          // empty without an error, and UnreadExchange then logs the empty answer.
          DoorlockRequestOf(document, type, Settings_, Log_);
        },
        DoorlockAnswer().ToXml(), [this] { return KeepOpen_.load(); }));
    return;
  }
  const std::optional<bool> keepOpen = read->KeepOpen;
  // The callbacks hold `this`, so the object must outlive the operations it has submitted; the
  // request's text is copied for them.
  SubmitXml<TDoorlockOutcome>(
      Submit_, read->Operation, std::move(wanted),
      [this, request, keepOpen] {
        LogExchangeStart(Log_, request);
        // Set when the turn comes, not on arrival, so a waiting request does not change the flag
        // early. Answer reads it afterwards, so the request that carries the element is already
        // answered under the new value.
        if (keepOpen) KeepOpen_ = *keepOpen;
      },
      [this](const TDoorlockOperation& operation, const TDoorlockOutcome& outcome,
             TXmlReply& reply) { Answer(operation, outcome, reply); },
      std::move(done));
}

void TDoorlockXml::Answer(const TDoorlockOperation& operation, const TDoorlockOutcome& outcome,
                          TXmlReply& reply) const {
  LogLine(Log_, OutcomeLine(operation, outcome));
  const std::string answer = DoorlockResponse(operation, outcome).ToXml();
  LogExchangeEnd(Log_, answer);
  // Set whatever the result, so a failed operation is answered too, with code 500.
  reply.Document = answer;
  reply.Outcome = outcome.Result;
  reply.KeepOpen = KeepOpen_.load();
}
