/*
 * Turns hand-tag XML requests into device operations and their outcomes into answer documents.
 * THandXml::Serve looks only at the document's type: a known one goes to SubmitXml with callbacks
 * that log the exchange and fill the reply, anything else is settled at once by UnreadExchange.
 * The callbacks carry their own copies of the log pointer and the request, so they rely on the log
 * living on, but not on the THandXml object.
 */
#include "frontends/xml/HandXml.h"

#include <memory>
#include <utility>

#include "frontends/xml/LoggedExchange.h"
#include "frontends/xml/RequestDocument.h"
#include "frontends/xml/XmlTurn.h"
#include "log/LogFileUnit.h"

namespace {

// A hand-tag answer, its head empty: the tag's number after the message.
TXmlAnswer HandAnswer(std::string handNo = {}) {
  TXmlAnswer answer;
  answer.Elements = {{"HandNo", std::move(handNo)}};
  return answer;
}

}  // namespace

std::optional<THandOperation> HandOperationOf(const std::string& type) {
  if (type == "IssueHand") return TIssueHand{};
  if (type == "ReadHand") return TReadHand{};
  if (type == "EraseHand") return TEraseHand{};
  return std::nullopt;
}

TXmlAnswer HandResponse(const THandOperation& operation, const THandOutcome& outcome) {
  const bool ok = outcome.Result == TOutcomeResult::Done;
  std::string message;
  std::string handNo;
  if (std::holds_alternative<TIssueHand>(operation)) {
    message = ok ? "写手牌卡成功" : "发手牌卡失败";
    handNo = outcome.HandNo;
  } else if (std::holds_alternative<TReadHand>(operation)) {
    message = ok ? "读手牌卡成功" : "读手牌卡失败";
    if (ok) handNo = outcome.HandNo;
  } else {
    message = ok ? "注销手牌成功 " : "注销手牌失败 ";
    if (ok) handNo = outcome.HandNo;
  }
  TXmlAnswer response = HandAnswer(std::move(handNo));
  response.ResultCode = ok ? "200" : "500";
  response.ResultMessage = message;
  return response;
}

void THandXml::Serve(const std::string& request, std::function<bool()> wanted,
                     std::function<void(TXmlReply)> done) {
  std::optional<THandOperation> operation;
  try {
    // A document that can't be read and an unknown type both leave `operation` empty. A request
    // that lacks other fields still gets through.
    operation = HandOperationOf(TRequestDocument(request).Type());
  } catch (...) {
  }
  if (!operation) {
    // The lambda raises nothing for an unknown type, so such a request ends with the empty answer
    // logged. The empty last argument makes the reply close the connection.
    done(UnreadExchange(
        Log_, request,
        [](const TRequestDocument&, const std::string& type) { HandOperationOf(type); },
        HandAnswer().ToXml(), {}));
    return;
  }
  SubmitXml<THandOutcome>(
      Submit_, *operation, std::move(wanted),
      [log = Log_, request] { LogExchangeStart(log, request); },
      [log = Log_](const THandOperation& operation, const THandOutcome& outcome, TXmlReply& reply) {
        LogLine(log, OutcomeLine(operation, outcome));
        const std::string answer = HandResponse(operation, outcome).ToXml();
        LogExchangeEnd(log, answer);
        reply.Document = answer;
        // KeepOpen is not set here, so the connection closes after the answer.
        reply.Outcome = outcome.Result;
      },
      std::move(done));
}
