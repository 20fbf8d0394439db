/*
 * Serves member-card requests from text to answer: the request is logged and parsed, its type
 * picks a write, read or print, and the result sets the stored outcome, the answer and a log line.
 * The Do methods take the fields from the document and call the driver, if there is one.
 * AnswerFailed runs the same path with the driver hidden, so its answer has the form of an
 * ordinary failure.
 */
#include "kinds/member/MemberMessageHandlerUnit.h"

#include <optional>

#include "kinds/member/BaseMemberUnit.h"
#include "log/LogFileUnit.h"
#include "protocol/RequestDocument.h"
#include "protocol/ResponseFraming.h"
#include "text/Errors.h"
#include "text/StringUtils.h"

namespace {

// The card family at an optional position: its whole number, or the hotel's own card when
// the position is absent or holds no whole number.
int32_t ChannelAt(const TRequestDocument& request, int position) {
  // With "2" at the position the result is 2; with "abc", or nothing there, it is
  // HotelMemberChannel. A bad channel therefore never fails the request.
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

void TMemberMessageHandler::HandleRequest(TConnection& connection, const std::string& request) {
  // Logged before parsing, so a request that can't be parsed is in the log too.
  LogLine("收到消息: \r\n" + request);
  const TRequestDocument document(request);
  member::TResponse response;
  const std::string type = document.Type();

  if (type == "WriteMemberCard") {
    // Read here as well as in DoWriteMemberCard, because the answer and the log line name the card
    // even when the write fails.
    const std::string CardNo = document.Required(1);
    const bool ok = DoWriteMemberCard(document);
    Outcome_ = OutcomeOf(ok, NoDevice_);
    response.ResultCode = ok ? "200" : "500";
    response.ResultMessage = ok ? "写卡成功" : "写卡失败";
    response.CardNo = CardNo;
    LogLine((ok ? "写卡成功,卡号为:" : "写卡失败,卡号为:") + CardNo);
  } else if (type == "ReadMemberCard") {
    const std::string flagText = document.Required(1);
    const std::optional<int32_t> flag = ParseDecimal32(flagText);
    // Unlike the channel, the flag has no fallback: the exception leaves this method before the
    // driver is called, the outcome set or an answer sent.
    if (!flag) throw EConvertError("'" + flagText + "' is not a valid integer value");
    const int32_t Channel = ChannelAt(document, 2);
    std::string CardNo, Password, ExpireDate, GuestName, Score;
    const bool ok =
        DoReadMemberCard(*flag == 1, CardNo, Password, ExpireDate, GuestName, Score, Channel);
    Outcome_ = OutcomeOf(ok, NoDevice_);
    response.ResultCode = ok ? "200" : "500";
    response.ResultMessage = ok ? "读卡成功" : "读卡失败";
    // A driver may fill the texts and still report failure; they are then held back and the
    // answer's fields stay empty.
    if (ok) {
      response.CardNo = CardNo;
      response.Password = Password;
      response.ExpireDate = ExpireDate;
      response.GuestName = GuestName;
      response.Score = Score;
    }
    LogLine(ok ? "读卡成功，卡号为：" + CardNo : std::string("读卡失败"));
  } else if (type == "PrintMemberCard") {
    const bool ok = DoPrintMemberCard(document);
    Outcome_ = OutcomeOf(ok, NoDevice_);
    response.ResultCode = ok ? "200" : "500";
    response.ResultMessage = ok ? "打印卡成功" : "打印卡失败";
    LogLine(ok ? "打印卡成功" : "打印卡失败");
  } else {
    // An unknown type gets no answer at all, and Outcome_ is left as it was.
    return;
  }
  SendResponse(connection, response.ToXml(), FailedWrites);
}

void TMemberMessageHandler::AnswerFailed(TConnection& connection, const std::string& request) {
  // Has to be set before the call below, where it hides the driver and is passed on to OutcomeOf.
  // It is never reset, so the handler stays without a driver afterwards.
  NoDevice_ = true;
  HandleRequest(connection, request);
}

TBaseMember* TMemberMessageHandler::Driver() const {
  return NoDevice_ ? nullptr : Driver_;
}

bool TMemberMessageHandler::DoWriteMemberCard(const TRequestDocument& request) {
  // The fields are taken before the driver is looked at, so a faulty request is treated the same
  // with and without a driver. Positions 1 to 4 are required; the channel at 5 may be absent.
  const std::string CardNo = request.Required(1);
  const std::string Text2 = request.Required(2);
  const std::string Text3 = request.Required(3);
  const std::string Text4 = request.Required(4);
  const int32_t Channel = ChannelAt(request, 5);
  return Driver() != nullptr && Driver()->WriteMemberCard(CardNo, Text2, Text3, Text4, Channel);
}

bool TMemberMessageHandler::DoReadMemberCard(bool ReadFlag, std::string& CardNo,
                                             std::string& Password, std::string& ExpireDate,
                                             std::string& GuestName, std::string& Score,
                                             int32_t Channel) {
  // Emptied even when there is no driver, so nothing the caller held before can pass for card
  // data.
  CardNo.clear(), Password.clear(), ExpireDate.clear(), GuestName.clear(), Score.clear();
  return Driver() != nullptr && Driver()->ReadMemberCard(ReadFlag, CardNo, Password, ExpireDate,
                                                         GuestName, Score, Channel);
}

bool TMemberMessageHandler::DoPrintMemberCard(const TRequestDocument& request) {
  // As for a write, both fields are taken before the driver check.
  const std::string CardNo = request.Required(1);
  const std::string PrintText = request.Required(2);
  return Driver() != nullptr && Driver()->PrintMemberCard(CardNo, PrintText);
}
