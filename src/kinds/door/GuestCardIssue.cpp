#include "kinds/door/GuestCardIssue.h"

#include <optional>

#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/CardTime.h"
#include "kinds/door/RoomTurn.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "log/LogFileUnit.h"
#include "settings/SysOptionUnit.h"

bool IssueGuestCard(const TGuestCard& card, const TDoorlockParts& parts, uint64_t& CardNo,
                    TRoomPlace* place) {
  const TSysOption& settings = *parts.Settings;
  const TClock& clock = parts.Clock;
  TDoorlockRecordManager* const store = parts.Store;
  TBaseDoorlock* const driver = parts.Driver;
  const std::string RoomNo = card.Stay.RoomNo();
  TDateTime StartTime = card.CheckInTime;
  // The room's start kept in the store: copies take it, new cards set it.
  const bool keepsRoomStart = settings.UseNativeDoorlockDb || card.KeepsRoomStart;
  // A copy card whose room's start time can't be read is not written: any other start would
  // not open the door the first card opens.
  bool startKnown = true;
  // With the start times in the store, the cards of one room are written one at a time across
  // the encoders, from the start time's lookup to its update: a copy takes the start of a new
  // card under way at another encoder, and a new card's start is never before the last one's.
  TRoomTurns::TTurn turn;
  if (keepsRoomStart && store) {
    turn = TakeRoomTurn(store->RoomTurns(), RoomNo, settings.QueueTimeout, parts.Log, place);
    if (!turn.Held()) {
      startKnown = false;
      StartTime = 0;
    }
  }
  if (keepsRoomStart && startKnown) {
    // A start time that a card can't carry ends the issue before the store or the card sees it.
    const int64_t delay = settings.DelayMinutes;
    if (card.IsCopy) {
      const std::optional<TDateTime> stored =
          store ? store->FindLastCheckInTime(RoomNo) : std::optional<TDateTime>(0);
      if (!stored) {
        startKnown = false;
        StartTime = 0;
        LogLine(parts.Log, "开始时间读取失败:" + RoomNo);
      } else if (*stored == 0) {
        StartTime = IncMinute(clock(), -delay);
        CheckCardTime(StartTime, "开始时间", parts.Log);
        if (store) store->InsertRoom(RoomNo, StartTime);
      } else {
        StartTime = *stored;
      }
    } else if (settings.UseNativeDoorlockDb) {
      StartTime = IncMinute(clock(), -delay);
    }
    if (startKnown) CheckCardTime(StartTime, "开始时间", parts.Log);
  }

  bool result = false;
  if (driver != nullptr && startKnown)
    result = driver->IssueCard({card.Stay, StartTime, card.CheckOutTime, card.IsCopy}, CardNo);

  if (result && keepsRoomStart && !card.IsCopy && store)
    store->UpdateLastCheckInTime(RoomNo, StartTime);
  if (settings.SaveDoorlockRecord && store)
    store->AddIssueCardRecord({.RegisterId = card.Stay.RegisterId,
                               .CardNo = std::to_string(CardNo),
                               .RoomNo = RoomNo,
                               .CardType = 1,
                               .LastCheckInTime = StartTime,
                               .CheckInTime = card.CheckInTime,
                               .CheckOutTime = card.CheckOutTime,
                               .IsCopy = card.IsCopy,
                               .GuestName = card.Stay.GuestName,
                               .OpratingTime = clock(),
                               .EncoderNo = parts.EncoderNo});
  return result;
}
