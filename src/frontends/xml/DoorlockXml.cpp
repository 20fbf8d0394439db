#include "frontends/xml/DoorlockXml.h"

#include "log/LogFileUnit.h"
#include "protocol/LoggedExchange.h"
#include "protocol/RequestDocument.h"
#include "settings/SysOptionUnit.h"

std::string TResponse::ToXml() const {
  return "<DoorResponse><RequestID>" + RequestID + "</RequestID><ResultCode>" + ResultCode +
         "</ResultCode><ResultMessage>" + ResultMessage + "</ResultMessage><CardNo>" +
         std::to_string(CardNo) + "</CardNo></DoorResponse>";
}

namespace {

TIssueCard IssueOf(const TRequestDocument& request, const TSysOption& settings) {
  TIssueCard issue;
  issue.RegisterId = request.Required(1);
  issue.BuildingCode = request.Required(2);
  issue.FloorCode = request.Required(3);
  issue.RoomCode = request.Required(4);
  issue.GuestName = request.Required(5);
  // A shifted time that a card can't carry ends the request as a date that does not parse,
  // before the next field is read.
  issue.CheckInTime = StrToDateTime(request.Required(6) + " " + request.Required(7));
  CardCheckIn(issue.CheckInTime, settings);
  issue.CheckOutTime = StrToDateTime(request.Required(8) + " " + request.Required(9));
  CardCheckOut(issue.CheckOutTime, settings);
  issue.IsCopy = RequestBool(request.Required(10));
  if (const std::optional<std::string> keepOpen = request.Field(11))
    issue.KeepOpen = RequestBool(*keepOpen);
  return issue;
}

}  // namespace

std::optional<TDoorlockOperation> DoorlockOperationOf(const TRequestDocument& document,
                                                      const std::string& type,
                                                      const TSysOption& settings) {
  if (type == "IssueCard") return IssueOf(document, settings);
  if (type == "ReadCard") return TReadCard{};
  if (type == "EraseCard") return TEraseCard{};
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

TDoorlockXmlHandler::TDoorlockXmlHandler(TDoorlockParts parts) : Parts_(std::move(parts)) {}

void TDoorlockXmlHandler::HandleRequest(TConnection& connection, const std::string& request) {
  Serve(connection, request, false);
}

void TDoorlockXmlHandler::AnswerFailed(TConnection& connection, const std::string& request) {
  Serve(connection, request, true);
}

void TDoorlockXmlHandler::Serve(TConnection& connection, const std::string& request, bool busy) {
  Outcome_.reset();
  ServeLoggedExchange(
      connection, request, FailedWrites,
      [&](const TRequestDocument& document, const std::string& type) -> TLoggedAnswer {
        const std::optional<TDoorlockOperation> operation =
            DoorlockOperationOf(document, type, *Parts_.Settings);
        if (!operation) return {TResponse().ToXml(), false};
        if (const auto* issue = std::get_if<TIssueCard>(&*operation))
          if (issue->KeepOpen && Parts_.KeepConnectionOpen != nullptr)
            *Parts_.KeepConnectionOpen = *issue->KeepOpen;
        TDoorlockOutcome outcome;
        outcome.Result = TOutcomeResult::Busy;
        if (!busy) outcome = CarryOut(*operation, Parts_);
        LogLine(OutcomeLine(*operation, outcome));
        Outcome_ = outcome.Result;
        return {DoorlockResponse(*operation, outcome).ToXml(), true};
      });
}
