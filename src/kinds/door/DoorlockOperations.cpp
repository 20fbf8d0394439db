#include "kinds/door/DoorlockOperations.h"

#include <type_traits>

#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/CardTime.h"
#include "kinds/door/GuestCardIssue.h"
#include "settings/SysOptionUnit.h"

namespace {

TOutcomeResult ResultOf(bool ok) {
  return ok ? TOutcomeResult::Done : TOutcomeResult::Failed;
}

TDoorlockOutcome Issue(const TIssueCard& issue, const TDoorlockParts& parts) {
  const TSysOption& settings = *parts.Settings;
  TGuestCard card;
  card.RegisterId = issue.RegisterId;
  card.BuildingCode = issue.BuildingCode;
  card.FloorCode = issue.FloorCode;
  card.RoomCode = issue.RoomCode;
  card.GuestName = issue.GuestName;
  card.CheckInTime = CardCheckIn(issue.CheckInTime, settings);
  card.CheckOutTime = CardCheckOut(issue.CheckOutTime, settings);
  card.IsCopy = issue.IsCopy;
  int64_t cardNo = 0;
  TDoorlockOutcome outcome;
  outcome.Result = ResultOf(IssueGuestCard(card, parts, cardNo));
  outcome.CardNo = static_cast<uint64_t>(cardNo);
  return outcome;
}

TDoorlockOutcome Read(const TDoorlockParts& parts) {
  TDoorlockOutcome outcome;
  int64_t cardNo = 0;
  std::string content;
  if (parts.Driver == nullptr || !parts.Driver->ReadCardContent(cardNo, content)) return outcome;
  outcome.Result = TOutcomeResult::Done;
  outcome.CardNo = static_cast<uint64_t>(cardNo);
  outcome.Content = std::move(content);
  return outcome;
}

TDoorlockOutcome Erase(const TDoorlockParts& parts) {
  TDoorlockOutcome outcome;
  outcome.Result = ResultOf(parts.Driver != nullptr && parts.Driver->EraseCard());
  return outcome;
}

}  // namespace

TDateTime CardCheckIn(TDateTime checkIn, const TSysOption& settings) {
  const TDateTime time = IncMinute(checkIn, -static_cast<int64_t>(settings.DelayMinutes));
  CheckCardTime(time, "入住时间");
  return time;
}

TDateTime CardCheckOut(TDateTime checkOut, const TSysOption& settings) {
  const TDateTime time = IncMinute(checkOut, settings.DelayMinutes2);
  CheckCardTime(time, "离店时间");
  return time;
}

TDoorlockOutcome CarryOut(const TDoorlockOperation& operation, const TDoorlockParts& parts) {
  return std::visit(
      [&parts](const auto& op) {
        using T = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<T, TIssueCard>)
          return Issue(op, parts);
        else if constexpr (std::is_same_v<T, TReadCard>)
          return Read(parts);
        else
          return Erase(parts);
      },
      operation);
}

std::string OutcomeLine(const TDoorlockOperation& operation, const TDoorlockOutcome& outcome) {
  const bool done = outcome.Result == TOutcomeResult::Done;
  if (const auto* issue = std::get_if<TIssueCard>(&operation))
    return "房间(" + issue->RoomCode + (done ? ")发卡成功" : ")发卡失败");
  if (std::holds_alternative<TReadCard>(operation))
    // The number as the driver gave it, signed.
    return done ? "读卡成功，卡号为：" + std::to_string(static_cast<int64_t>(outcome.CardNo))
                : std::string("读卡失败");
  return done ? "注销卡成功" : "注销卡失败";
}
