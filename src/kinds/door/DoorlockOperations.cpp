/*
 * Carries out door-lock operations given as values and reports each as an outcome. CarryOut picks
 * the function for the operation held by the variant; issue, read and erase work through the
 * driver, while a checkout only writes to the store. The shift and range check of stay times are
 * shared through CardCheckIn and CardCheckOut. OutcomeLine then words the result for the log from
 * the same operation and outcome.
 */
#include "kinds/door/DoorlockOperations.h"

#include <type_traits>

#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/CardTime.h"
#include "kinds/door/GuestCardIssue.h"
#include "kinds/door/RoomTurn.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "settings/SysOptionUnit.h"

namespace {

TOutcomeResult ResultOf(bool ok) {
  return ok ? TOutcomeResult::Done : TOutcomeResult::Failed;
}

TDoorlockOutcome Issue(const TIssueCard& issue, const TDoorlockParts& parts, TRoomPlace* place) {
  const TSysOption& settings = *parts.Settings;
  TGuestCard card;
  card.Stay = issue.Stay;
  // Both times are checked before IssueGuestCard is called, so a time the card can't carry raises
  // while nothing has been written.
  card.CheckInTime = CardCheckIn(issue.CheckInTime, settings, parts.Log);
  card.CheckOutTime = CardCheckOut(issue.CheckOutTime, settings, parts.Log);
  card.IsCopy = issue.IsCopy;
  card.KeepsRoomStart = issue.KeepsRoomStart;
  uint64_t cardNo = 0;
  TDoorlockOutcome outcome;
  outcome.Result = ResultOf(IssueGuestCard(card, parts, cardNo, place));
  outcome.CardNo = cardNo;
  return outcome;
}

TDoorlockOutcome Read(const TDoorlockParts& parts) {
  TDoorlockOutcome outcome;
  uint64_t cardNo = 0;
  std::string content;
  // On failure the untouched outcome goes back: Failed, number 0, no content, even if the driver
  // had already filled in the locals.
  if (parts.Driver == nullptr || !parts.Driver->ReadCardContent(cardNo, content)) return outcome;
  outcome.Result = TOutcomeResult::Done;
  outcome.CardNo = cardNo;
  outcome.Content = std::move(content);
  return outcome;
}

TDoorlockOutcome Erase(const TDoorlockParts& parts) {
  TDoorlockOutcome outcome;
  outcome.Result = ResultOf(parts.Driver != nullptr && parts.Driver->EraseCard());
  return outcome;
}

// The history card type of a checkout (1 is a guest card written).
constexpr int kCheckoutCardType = 2;

TDoorlockOutcome Checkout(const TCheckout& checkout, const TDoorlockParts& parts,
                          TRoomPlace* place) {
  const TSysOption& settings = *parts.Settings;
  TDoorlockRecordManager* const store = parts.Store;
  TDoorlockOutcome outcome;
  outcome.Result = TOutcomeResult::Done;
  // Leaves before a turn is taken, so a checkout that records nothing never waits for its room.
  if (!settings.SaveDoorlockRecord || !store) return outcome;
  const std::string RoomNo = checkout.Stay.RoomNo();
  // In the history after a card for the room that another encoder is writing.
  const TRoomTurns::TTurn turn =
      TakeRoomTurn(store->RoomTurns(), RoomNo, settings.QueueTimeout, parts.Log, place);
  // The wait ran out. Returning here keeps the row from slipping in ahead of a card still being
  // written for the room.
  if (!turn.Held()) {
    outcome.Result = TOutcomeResult::Busy;
    return outcome;
  }
  // Read after the wait, so the row carries the moment it is written rather than the moment the
  // request arrived. The turn is held until the function returns, which covers the write below.
  const TDateTime now = parts.Clock();
  store->AddIssueCardRecord({.RegisterId = checkout.Stay.RegisterId,
                             .CardNo = "0",
                             .RoomNo = RoomNo,
                             .CardType = kCheckoutCardType,
                             .CheckOutTime = now,
                             .GuestName = checkout.Stay.GuestName,
                             .OpratingTime = now,
                             .EncoderNo = parts.EncoderNo});
  outcome.Recorded = true;
  return outcome;
}

}  // namespace

TDateTime CardCheckIn(TDateTime checkIn, const TSysOption& settings, const TLogFile* log) {
  // With DelayMinutes 30, a start at 14:00 becomes 13:30; CardCheckOut shifts the other way, so
  // 12:00 with DelayMinutes2 15 becomes 12:15.
  const TDateTime time = IncMinute(checkIn, -static_cast<int64_t>(settings.DelayMinutes));
  CheckCardTime(time, "入住时间", log);
  return time;
}

TDateTime CardCheckOut(TDateTime checkOut, const TSysOption& settings, const TLogFile* log) {
  const TDateTime time = IncMinute(checkOut, settings.DelayMinutes2);
  CheckCardTime(time, "离店时间", log);
  return time;
}

bool CardCarriesCheckIn(TDateTime checkIn, const TSysOption& settings) {
  // Must use the same shift as CardCheckIn, or a time accepted here could still raise when the
  // card is issued.
  return CardCarries(IncMinute(checkIn, -static_cast<int64_t>(settings.DelayMinutes)));
}

bool CardCarriesCheckOut(TDateTime checkOut, const TSysOption& settings) {
  return CardCarries(IncMinute(checkOut, settings.DelayMinutes2));
}

TDoorlockOutcome CarryOut(const TDoorlockOperation& operation, const TDoorlockParts& parts,
                          TRoomPlace* place) {
  return std::visit(
      [&parts, place](const auto& op) {
        using T = std::decay_t<decltype(op)>;
        // The branches must be chosen at compile time: Issue(op) would not compile for a
        // TReadCard. The last branch takes whatever is left, today only TCheckout, so a new
        // alternative needs its own branch before it.
        if constexpr (std::is_same_v<T, TIssueCard>)
          return Issue(op, parts, place);
        else if constexpr (std::is_same_v<T, TReadCard>)
          return Read(parts);
        else if constexpr (std::is_same_v<T, TEraseCard>)
          return Erase(parts);
        else
          return Checkout(op, parts, place);
      },
      operation);
}

std::string OutcomeLine(const TDoorlockOperation& operation, const TDoorlockOutcome& outcome,
                        const std::optional<std::string>& room) {
  const bool done = outcome.Result == TOutcomeResult::Done;
  if (const auto* issue = std::get_if<TIssueCard>(&operation))
    return "房间(" + room.value_or(issue->Stay.RoomCode) + (done ? ")发卡成功" : ")发卡失败");
  if (std::holds_alternative<TReadCard>(operation))
    return done ? "读卡成功，卡号为：" + std::to_string(outcome.CardNo) : std::string("读卡失败");
  if (const auto* checkout = std::get_if<TCheckout>(&operation)) {
    // Failure is tested first, so Recorded only matters for a checkout that is Done; Busy reads as
    // a failure.
    const char* what = !done              ? ")退房记录失败"
                       : outcome.Recorded ? ")退房已记录"
                                          : ")退房未保存记录";
    return "房间(" + room.value_or(checkout->Stay.RoomCode) + what;
  }
  // Only TEraseCard gets this far, the other three having returned above.
  return done ? "注销卡成功" : "注销卡失败";
}
