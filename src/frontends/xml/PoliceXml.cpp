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
  auto turn = std::make_shared<TXmlTurn>();
  Submit_(
      TReportGuest{},
      [log = Log_, turn, logRequest, done](TPoliceOutcome outcome) {
        if (!turn->Wanted) return done(TXmlReply{});
        if (!turn->Started) logRequest();
        TXmlReply reply;
        reply.TakenUp = true;
        if (EndedByError(outcome)) {
          reply.Error = true;
          return done(reply);
        }
        std::string answer;
        try {
          answer = PoliceResponse(outcome);
        } catch (...) {
          reply.Error = true;
          return done(reply);
        }
        LogLine(log, "返回结果: \r\n" + answer);
        reply.Document = answer;
        reply.Outcome = outcome.Result;
        done(reply);
      },
      XmlTakeUp(turn, std::move(wanted), logRequest));
}
