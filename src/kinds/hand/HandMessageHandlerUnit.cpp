/*
 * Answers hand-tag requests: the request type picks one driver call, whose result sets the stored
 * outcome, the answer's code and text, and the log line. Receiving, logging and sending are left
 * to ServeLoggedExchange, which calls back into Serve. A request that must fail without the device
 * takes the same path with the driver hidden.
 */
#include "kinds/hand/HandMessageHandlerUnit.h"

#include "kinds/hand/BaseHandUnit.h"
#include "log/LogFileUnit.h"
#include "protocol/LoggedExchange.h"
#include "protocol/ResponseFraming.h"

namespace hand {

std::string TResponse::ToXml() const {
  return "<DoorResponse><RequestID>" + EscapeXml(RequestID) + "</RequestID><ResultCode>" +
         EscapeXml(ResultCode) + "</ResultCode><ResultMessage>" + EscapeXml(ResultMessage) +
         "</ResultMessage><HandNo>" + EscapeXml(HandNo) + "</HandNo></DoorResponse>";
}

}  // namespace hand

void THandMessageHandler::HandleRequest(TConnection& connection, const std::string& request) {
  ServeLoggedExchange(
      connection, request, FailedWrites,
      [this](const TRequestDocument&, const std::string& type) { return Serve(type); });
}

// For an unknown type the answer's fields stay empty, Outcome_ keeps its earlier value, and the
// second member of the result is false.
TLoggedAnswer THandMessageHandler::Serve(const std::string& type) {
  hand::TResponse response;
  std::string handNo;
  bool known = true;
  if (type == "IssueHand") {
    const bool ok = DoIssueHand(handNo);
    Outcome_ = OutcomeOf(ok, NoDevice_);
    response.ResultCode = ok ? "200" : "500";
    response.ResultMessage = ok ? "写手牌卡成功" : "发手牌卡失败";
    // Given on failure too, unlike the read and the cancel, which answer a number only on success.
    response.HandNo = handNo;
    LogLine(ok ? "写手牌卡成功" : "发手牌失败");
  } else if (type == "ReadHand") {
    const bool ok = DoReadHand(handNo);
    Outcome_ = OutcomeOf(ok, NoDevice_);
    response.ResultCode = ok ? "200" : "500";
    response.ResultMessage = ok ? "读手牌卡成功" : "读手牌卡失败";
    if (ok) response.HandNo = handNo;
    LogLine(ok ? "读手牌成功，卡号为：" + handNo : std::string("读手牌失败"));
  } else if (type == "EraseHand") {
    const bool ok = DoEraseHand(handNo);
    Outcome_ = OutcomeOf(ok, NoDevice_);
    response.ResultCode = ok ? "200" : "500";
    // The space at the end is part of the answer text; the log line has none.
    response.ResultMessage = ok ? "注销手牌成功 " : "注销手牌失败 ";
    if (ok) response.HandNo = handNo;
    LogLine(ok ? "注销手牌成功" : "注销手牌失败");
  } else {
    known = false;
  }
  return {response.ToXml(), known};
}

void THandMessageHandler::AnswerFailed(TConnection& connection, const std::string& request) {
  // Never reset, so this handler object reaches no driver from here on.
  NoDevice_ = true;
  HandleRequest(connection, request);
}

TBaseHand* THandMessageHandler::Driver() const {
  return NoDevice_ ? nullptr : Driver_;
}

bool THandMessageHandler::DoIssueHand(std::string& HandNo) {
  // Emptied before the driver check, so without a driver the caller gets an empty number.
  HandNo.clear();
  return Driver() != nullptr && Driver()->IssueHand(HandNo);
}

bool THandMessageHandler::DoReadHand(std::string& HandNo) {
  HandNo.clear();
  return Driver() != nullptr && Driver()->ReadHand(HandNo);
}

bool THandMessageHandler::DoEraseHand(std::string& HandNo) {
  HandNo.clear();
  return Driver() != nullptr && Driver()->EraseHand(HandNo);
}
