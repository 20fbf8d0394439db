#include "frontends/xml/PoliceXml.h"

#include "log/LogFileUnit.h"

std::string PoliceResponse(const TPoliceOutcome& outcome) {
  return outcome.Guest ? "<PoliceResponse>" + GuestToXml(*outcome.Guest) + "</PoliceResponse>"
                       : std::string("<PoliceResponse></PoliceResponse>");
}

void TPoliceXmlHandler::HandleRequest(TConnection& connection, const std::string& request) {
  Serve(connection, request, false);
}

void TPoliceXmlHandler::AnswerFailed(TConnection& connection, const std::string& request) {
  Serve(connection, request, true);
}

void TPoliceXmlHandler::Serve(TConnection& connection, const std::string& request, bool busy) {
  Outcome_.reset();
  LogLine("收到消息: \r\n" + request);
  TPoliceOutcome outcome;
  outcome.Result = TOutcomeResult::Busy;
  if (!busy) outcome = CarryOut(TReportGuest{}, Parts_);
  const std::string document = PoliceResponse(outcome);
  LogLine("返回结果: \r\n" + document);
  SendResponse(connection, document, FailedWrites);
  Outcome_ = outcome.Result;
}
