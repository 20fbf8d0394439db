#include "frontends/xml/DoorlockXml.h"

#include <memory>

#include "frontends/xml/LoggedExchange.h"
#include "frontends/xml/RequestDocument.h"
#include "frontends/xml/XmlTurn.h"
#include "log/LogFileUnit.h"
#include "settings/SysOptionUnit.h"
#include "text/Errors.h"

std::string TResponse::ToXml() const {
  return "<DoorResponse><RequestID>" + RequestID + "</RequestID><ResultCode>" + ResultCode +
         "</ResultCode><ResultMessage>" + ResultMessage + "</ResultMessage><CardNo>" +
         std::to_string(CardNo) + "</CardNo></DoorResponse>";
}

namespace {

// A shifted time that a card can't carry ends the request as a date that does not parse,
// before the next field is read; logged why to `log`, unless the request is read only to learn
// its operation (no log; it is read again, logged, when it can't be).
void CheckShifted(TDateTime (*check)(TDateTime, const TSysOption&, const TLogFile*),
                  bool (*carries)(TDateTime, const TSysOption&), TDateTime time,
                  const TSysOption& settings, const TLogFile* log) {
  if (log != nullptr)
    check(time, settings, log);
  else if (!carries(time, settings))
    throw EConvertError("a stay a card can't carry");
}

TDoorlockRequest IssueOf(const TRequestDocument& request, const TSysOption& settings,
                         const TLogFile* log) {
  TIssueCard issue;
  issue.RegisterId = request.Required(1);
  issue.BuildingCode = request.Required(2);
  issue.FloorCode = request.Required(3);
  issue.RoomCode = request.Required(4);
  issue.GuestName = request.Required(5);
  issue.CheckInTime = StrToDateTime(request.Required(6) + " " + request.Required(7));
  CheckShifted(CardCheckIn, CardCarriesCheckIn, issue.CheckInTime, settings, log);
  issue.CheckOutTime = StrToDateTime(request.Required(8) + " " + request.Required(9));
  CheckShifted(CardCheckOut, CardCarriesCheckOut, issue.CheckOutTime, settings, log);
  issue.IsCopy = RequestBool(request.Required(10));
  TDoorlockRequest read{issue, std::nullopt};
  if (const std::optional<std::string> keepOpen = request.Field(11))
    read.KeepOpen = RequestBool(*keepOpen);
  return read;
}

}  // namespace

std::optional<TDoorlockRequest> DoorlockRequestOf(const TRequestDocument& document,
                                                  const std::string& type,
                                                  const TSysOption& settings, const TLogFile* log) {
  if (type == "IssueCard") return IssueOf(document, settings, log);
  if (type == "ReadCard") return TDoorlockRequest{TReadCard{}, std::nullopt};
  if (type == "EraseCard") return TDoorlockRequest{TEraseCard{}, std::nullopt};
  return std::nullopt;
}

TResponse DoorlockResponse(const TDoorlockOperation& operation, const TDoorlockOutcome& outcome) {
  const bool ok = outcome.Result == TOutcomeResult::Done;
  TResponse response;
  response.ResultCode = ok ? "200" : "500";
  const uint64_t cardNo = outcome.CardNo;
  if (std::holds_alternative<TIssueCard>(operation)) {
    response.ResultMessage = ok ? "发卡成功" : "发卡失败";
    response.CardNo = cardNo;
  } else if (std::holds_alternative<TReadCard>(operation)) {
    response.ResultMessage = ok ? "读卡成功" : "读卡失败";
    if (ok) response.CardNo = cardNo;
  } else if (std::holds_alternative<TEraseCard>(operation)) {
    response.ResultMessage = ok ? "注销卡成功 " : "注销卡失败 ";
  } else {
    // A checkout comes through the FIAS link only; no XML request makes one.
    response.ResultMessage = ok ? "退房已记录" : "退房记录失败";
  }
  return response;
}

TDoorlockXml::TDoorlockXml(TDoorlockSubmit submit, const TSysOption& settings, const TLogFile* log,
                           bool keepOpen)
    : Submit_(std::move(submit)), Settings_(settings), Log_(log), KeepOpen_(keepOpen) {}

void TDoorlockXml::Serve(const std::string& request, std::function<bool()> wanted,
                         std::function<void(TXmlReply)> done) {
  std::optional<TDoorlockRequest> read;
  try {
    const TRequestDocument document(request);
    read = DoorlockRequestOf(document, document.Type(), Settings_, nullptr);
  } catch (...) {
  }
  if (!read) {
    // Nothing for the encoder: the request is logged as it always was, at once.
    done(UnreadExchange(
        Log_, request,
        [this](const TRequestDocument& document, const std::string& type) {
          DoorlockRequestOf(document, type, Settings_, Log_);
        },
        TResponse().ToXml(), [this] { return KeepOpen_.load(); }));
    return;
  }
  auto turn = std::make_shared<TXmlTurn>();
  Submit_(
      read->Operation,
      [this, turn, request, operation = read->Operation, keepOpen = read->KeepOpen,
       done](TDoorlockOutcome outcome) {
        if (!turn->Wanted) return done(TXmlReply{});
        // Answered without the encoder: the lines its turn would have begun with.
        if (!turn->Started) LogExchangeStart(Log_, request);
        if (keepOpen) KeepOpen_ = *keepOpen;
        done(Answer(operation, outcome));
      },
      XmlTakeUp(turn, std::move(wanted), [this, request] { LogExchangeStart(Log_, request); }));
}

TXmlReply TDoorlockXml::Answer(const TDoorlockOperation& operation,
                               const TDoorlockOutcome& outcome) const {
  TXmlReply reply;
  reply.TakenUp = true;
  // An error of the encoder or a stay it can't carry ends the request: no answer, no further
  // line.
  if (EndedByError(outcome)) {
    reply.Error = true;
    return reply;
  }
  LogLine(Log_, OutcomeLine(operation, outcome));
  const std::string answer = DoorlockResponse(operation, outcome).ToXml();
  LogExchangeEnd(Log_, answer);
  reply.Document = answer;
  reply.Outcome = outcome.Result;
  reply.KeepOpen = KeepOpen_.load();
  return reply;
}
