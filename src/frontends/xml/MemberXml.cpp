#include "frontends/xml/MemberXml.h"

#include "log/LogFileUnit.h"
#include "protocol/RequestDocument.h"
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

namespace member {

std::string TResponse::ToXml() const {
  return "<DoorResponse><RequestID>" + EscapeXml(RequestID) + "</RequestID><ResultCode>" +
         EscapeXml(ResultCode) + "</ResultCode><ResultMessage>" + EscapeXml(ResultMessage) +
         "</ResultMessage><CardNo>" + EscapeXml(CardNo) + "</CardNo><ExpireDate>" +
         EscapeXml(ExpireDate) + "</ExpireDate><GuestName>" + EscapeXml(GuestName) +
         "</GuestName><Score>" + EscapeXml(Score) + "</Score><Password>" + EscapeXml(Password) +
         "</Password></DoorResponse>";
}

}  // namespace member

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
    if (!flag) throw EConvertError("'" + flagText + "' is not a valid integer value");
    TReadMemberCard read;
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

member::TResponse MemberResponse(const TMemberOperation& operation, const TMemberOutcome& outcome) {
  const bool ok = outcome.Result == TOutcomeResult::Done;
  member::TResponse response;
  response.ResultCode = ok ? "200" : "500";
  if (const auto* write = std::get_if<TWriteMemberCard>(&operation)) {
    response.ResultMessage = ok ? "写卡成功" : "写卡失败";
    response.CardNo = write->CardNo;
  } else if (std::holds_alternative<TReadMemberCard>(operation)) {
    response.ResultMessage = ok ? "读卡成功" : "读卡失败";
    if (ok) {
      response.CardNo = outcome.CardNo;
      response.Password = outcome.Password;
      response.ExpireDate = outcome.ExpireDate;
      response.GuestName = outcome.GuestName;
      response.Score = outcome.Score;
    }
  } else {
    response.ResultMessage = ok ? "打印卡成功" : "打印卡失败";
  }
  return response;
}

void TMemberXmlHandler::HandleRequest(TConnection& connection, const std::string& request) {
  Serve(connection, request, false);
}

void TMemberXmlHandler::AnswerFailed(TConnection& connection, const std::string& request) {
  Serve(connection, request, true);
}

void TMemberXmlHandler::Serve(TConnection& connection, const std::string& request, bool busy) {
  Outcome_.reset();
  LogLine("收到消息: \r\n" + request);
  const TRequestDocument document(request);
  const std::optional<TMemberOperation> operation = MemberOperationOf(document, document.Type());
  if (!operation) return;
  TMemberOutcome outcome;
  outcome.Result = TOutcomeResult::Busy;
  if (!busy) outcome = CarryOut(*operation, Parts_);
  Outcome_ = outcome.Result;
  LogLine(OutcomeLine(*operation, outcome));
  SendResponse(connection, MemberResponse(*operation, outcome).ToXml(), FailedWrites);
}
