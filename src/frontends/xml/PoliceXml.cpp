/*
 * Answers requests with the guest that the police operation reports. Serve never parses the
 * request text: it is only logged, and the same TReportGuest operation goes to SubmitXml whatever
 * arrived. The callback wraps the outcome's guest with PoliceResponse, logs the answer and stores
 * it in the reply.
 */
#include "frontends/xml/PoliceXml.h"

#include <memory>

#include "frontends/xml/XmlTurn.h"
#include "log/LogFileUnit.h"

std::string PoliceResponse(const TPoliceOutcome& outcome) {
  return outcome.Guest ? "<PoliceResponse>" + GuestToXml(*outcome.Guest) + "</PoliceResponse>"
                       : std::string("<PoliceResponse></PoliceResponse>");
}

void TPoliceXml::Serve(const std::string& request, std::function<bool()> wanted,
                       std::function<void(TXmlReply)> done) {
  const auto logRequest = [log = Log_, request] { LogLine(log, "收到消息: \r\n" + request); };
  SubmitXml<TPoliceOutcome>(
      Submit_, TPoliceOperation{TReportGuest{}}, std::move(wanted), logRequest,
      [log = Log_](const TPoliceOperation&, const TPoliceOutcome& outcome, TXmlReply& reply) {
        std::string answer;
        try {
          answer = PoliceResponse(outcome);
        } catch (...) {
          // A guest the answer can't carry ends the request without an answer.
          reply.Error = true;
          return;
        }
        // Reached only once the answer is built, so a failed conversion leaves Document and
        // Outcome empty and logs no answer line.
        LogLine(log, "返回结果: \r\n" + answer);
        reply.Document = answer;
        reply.Outcome = outcome.Result;
      },
      std::move(done));
}
