#include "frontends/xml/HandXml.h"

#include "log/LogFileUnit.h"
#include "protocol/LoggedExchange.h"

namespace hand {

std::string TResponse::ToXml() const {
  return "<DoorResponse><RequestID>" + EscapeXml(RequestID) + "</RequestID><ResultCode>" +
         EscapeXml(ResultCode) + "</ResultCode><ResultMessage>" + EscapeXml(ResultMessage) +
         "</ResultMessage><HandNo>" + EscapeXml(HandNo) + "</HandNo></DoorResponse>";
}

}  // namespace hand

std::optional<THandOperation> HandOperationOf(const std::string& type) {
  if (type == "IssueHand") return TIssueHand{};
  if (type == "ReadHand") return TReadHand{};
  if (type == "EraseHand") return TEraseHand{};
  return std::nullopt;
}

hand::TResponse HandResponse(const THandOperation& operation, const THandOutcome& outcome) {
  const bool ok = outcome.Result == TOutcomeResult::Done;
  hand::TResponse response;
  response.ResultCode = ok ? "200" : "500";
  if (std::holds_alternative<TIssueHand>(operation)) {
    response.ResultMessage = ok ? "写手牌卡成功" : "发手牌卡失败";
    response.HandNo = outcome.HandNo;
  } else if (std::holds_alternative<TReadHand>(operation)) {
    response.ResultMessage = ok ? "读手牌卡成功" : "读手牌卡失败";
    if (ok) response.HandNo = outcome.HandNo;
  } else {
    response.ResultMessage = ok ? "注销手牌成功 " : "注销手牌失败 ";
    if (ok) response.HandNo = outcome.HandNo;
  }
  return response;
}

void THandXmlHandler::HandleRequest(TConnection& connection, const std::string& request) {
  Serve(connection, request, false);
}

void THandXmlHandler::AnswerFailed(TConnection& connection, const std::string& request) {
  Serve(connection, request, true);
}

void THandXmlHandler::Serve(TConnection& connection, const std::string& request, bool busy) {
  Outcome_.reset();
  ServeLoggedExchange(connection, request, FailedWrites,
                      [&](const TRequestDocument&, const std::string& type) -> TLoggedAnswer {
                        const std::optional<THandOperation> operation = HandOperationOf(type);
                        if (!operation) return {hand::TResponse().ToXml(), false};
                        THandOutcome outcome;
                        outcome.Result = TOutcomeResult::Busy;
                        if (!busy) outcome = CarryOut(*operation, Parts_);
                        LogLine(OutcomeLine(*operation, outcome));
                        Outcome_ = outcome.Result;
                        return {HandResponse(*operation, outcome).ToXml(), true};
                      });
}
