/*
 * Turns a door-lock request into an operation on the parts and an XML answer. HandleRequest leaves
 * the exchange to ServeLoggedExchange, which calls back into Serve with the document and its type;
 * Serve picks the operation and words the result. AnswerFailed takes the same path with NoDevice_
 * set, so the operations report failure without reaching the driver.
 */
#include "kinds/door/DoorlockMessageHandlerUnit.h"

#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/CardTime.h"
#include "kinds/door/GuestCardIssue.h"
#include "log/LogFileUnit.h"
#include "protocol/LoggedExchange.h"
#include "protocol/RequestDocument.h"
#include "protocol/ResponseFraming.h"
#include "settings/SysOptionUnit.h"

std::string TResponse::ToXml() const {
  return "<DoorResponse><RequestID>" + RequestID + "</RequestID><ResultCode>" + ResultCode +
         "</ResultCode><ResultMessage>" + ResultMessage + "</ResultMessage><CardNo>" +
         std::to_string(CardNo) + "</CardNo></DoorResponse>";
}

TDoorlockMessageHandler::TDoorlockMessageHandler(TDoorlockParts parts) : Parts_(std::move(parts)) {}

void TDoorlockMessageHandler::HandleRequest(TConnection& connection, const std::string& request) {
  ServeLoggedExchange(connection, request, FailedWrites,
                      [this](const TRequestDocument& document, const std::string& type) {
                        return Serve(document, type);
                      });
}

TLoggedAnswer TDoorlockMessageHandler::Serve(const TRequestDocument& document,
                                             const std::string& type) {
  TResponse response;
  uint64_t cardNo = 0;
  bool known = true;
  if (type == "IssueCard") {
    const bool ok = DoIssueCard(document, cardNo);
    response.ResultCode = ok ? "200" : "500";
    response.ResultMessage = ok ? "发卡成功" : "发卡失败";
    // Copied on failure too, so a failed issue answers 500 with whatever number IssueGuestCard
    // left here, 0 if it set none. A read below fills the number in only on success.
    response.CardNo = cardNo;
    LogLine("房间(" + document.Required(4) + (ok ? ")发卡成功" : ")发卡失败"));
  } else if (type == "ReadCard") {
    const bool ok = DoReadCard(cardNo);
    response.ResultCode = ok ? "200" : "500";
    response.ResultMessage = ok ? "读卡成功" : "读卡失败";
    if (ok) response.CardNo = cardNo;
    LogLine(ok ? "读卡成功，卡号为：" + std::to_string(cardNo) : std::string("读卡失败"));
  } else if (type == "EraseCard") {
    const bool ok = DoEraseCard();
    response.ResultCode = ok ? "200" : "500";
    response.ResultMessage = ok ? "注销卡成功 " : "注销卡失败 ";
    LogLine(ok ? "注销卡成功" : "注销卡失败");
  } else {
    // The answer is still built, with an empty ResultCode and CardNo 0; the false flag tells the
    // caller that the type was not recognised.
    known = false;
  }
  return {response.ToXml(), known};
}

void TDoorlockMessageHandler::AnswerFailed(TConnection& connection, const std::string& request) {
  NoDevice_ = true;
  HandleRequest(connection, request);
}

bool TDoorlockMessageHandler::DoIssueCard(const TRequestDocument& request, uint64_t& CardNo) {
  const TSysOption& settings = *Parts_.Settings;
  TGuestCard card;
  card.RegisterId = request.Required(1);
  card.BuildingCode = request.Required(2);
  card.FloorCode = request.Required(3);
  card.RoomCode = request.Required(4);
  card.GuestName = request.Required(5);
  // A shifted time that a card can't carry ends the request as a date that does not parse.
  const std::string checkIn = request.Required(6) + " " + request.Required(7);
  // Widened to signed 64 bits before the minus, so the negation is done in that type. With
  // DelayMinutes 30, a check-in at 14:00 goes on the card as 13:30.
  card.CheckInTime =
      IncMinute(StrToDateTime(checkIn), -static_cast<int64_t>(settings.DelayMinutes));
  CheckCardTime(card.CheckInTime, "入住时间");
  const std::string checkOut = request.Required(8) + " " + request.Required(9);
  card.CheckOutTime = IncMinute(StrToDateTime(checkOut), settings.DelayMinutes2);
  CheckCardTime(card.CheckOutTime, "离店时间");
  card.IsCopy = RequestBool(request.Required(10));
  // An absent field leaves the connection's setting as it was.
  if (const std::optional<std::string> keepOpen = request.Field(11)) {
    const bool keep = RequestBool(*keepOpen);
    if (Parts_.KeepConnectionOpen != nullptr) *Parts_.KeepConnectionOpen = keep;
  }
  // Tested only after the fields are read, so a request answered as failed still raises on a bad
  // date and still applies its keep-open field. CardNo stays 0.
  if (NoDevice_) return false;
  return IssueGuestCard(card, Parts_, CardNo);
}

bool TDoorlockMessageHandler::DoReadCard(uint64_t& CardNo) {
  return !NoDevice_ && Parts_.Driver != nullptr && Parts_.Driver->ReadCard(CardNo);
}

bool TDoorlockMessageHandler::DoEraseCard() {
  return !NoDevice_ && Parts_.Driver != nullptr && Parts_.Driver->EraseCard();
}
