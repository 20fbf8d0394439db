#include "frontends/xml/HandXml.h"

#include "log/LogFileUnit.h"
#include <memory>

#include "frontends/xml/LoggedExchange.h"
#include "frontends/xml/RequestDocument.h"
#include "frontends/xml/XmlTurn.h"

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

void THandXml::Serve(const std::string& request, std::function<bool()> wanted,
                     std::function<void(TXmlReply)> done) {
  std::optional<THandOperation> operation;
  try {
    operation = HandOperationOf(TRequestDocument(request).Type());
  } catch (...) {
  }
  if (!operation) {
    done(UnreadExchange(
        Log_, request,
        [](const TRequestDocument&, const std::string& type) { HandOperationOf(type); },
        hand::TResponse().ToXml(), {}));
    return;
  }
  auto turn = std::make_shared<TXmlTurn>();
  Submit_(
      *operation,
      [log = Log_, turn, request, operation = *operation, done](THandOutcome outcome) {
        if (!turn->Wanted) return done(TXmlReply{});
        if (!turn->Started) LogExchangeStart(log, request);
        TXmlReply reply;
        reply.TakenUp = true;
        if (EndedByError(outcome)) {
          reply.Error = true;
          return done(reply);
        }
        LogLine(log, OutcomeLine(operation, outcome));
        const std::string answer = HandResponse(operation, outcome).ToXml();
        LogExchangeEnd(log, answer);
        reply.Document = answer;
        reply.Outcome = outcome.Result;
        done(reply);
      },
      XmlTakeUp(turn, std::move(wanted),
                [log = Log_, request] { LogExchangeStart(log, request); }));
}
