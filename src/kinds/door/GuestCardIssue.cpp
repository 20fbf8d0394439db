#include "kinds/door/GuestCardIssue.h"

#include <optional>

#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/CardTime.h"
#include "log/LogFileUnit.h"
#include "settings/SysOptionUnit.h"
#include "store/DoorlockRecordManagerUnit.h"

bool IssueGuestCard(const TGuestCard& card, const TDoorlockParts& parts, int64_t& CardNo) {
  const TSysOption& settings = *parts.Settings;
  const TClock& clock = parts.Clock;
  TDoorlockRecordManager* const store = parts.Store;
  TBaseDoorlock* const driver = parts.Driver;
  const std::string RoomNo = card.BuildingCode + card.FloorCode + card.RoomCode;
  TDateTime StartTime = card.CheckInTime;
  // A copy card whose room's start time can't be read is not written: any other start would
  // not open the door the first card opens.
  bool startKnown = true;
  if (settings.UseNativeDoorlockDb) {
    // A start time that a card can't carry ends the issue before the store or the card sees it.
    const int64_t delay = settings.DelayMinutes;
    if (card.IsCopy) {
      const std::optional<TDateTime> stored =
          store ? store->FindLastCheckInTime(RoomNo) : std::optional<TDateTime>(0);
      if (!stored) {
        startKnown = false;
        StartTime = 0;
        LogLine("开始时间读取失败:" + RoomNo);
      } else if (*stored == 0) {
        StartTime = IncMinute(clock(), -delay);
        CheckCardTime(StartTime, "开始时间");
        if (store) store->InsertRoom(RoomNo, StartTime);
      } else {
        StartTime = *stored;
      }
    } else {
      StartTime = IncMinute(clock(), -delay);
    }
    if (startKnown) CheckCardTime(StartTime, "开始时间");
  }

  bool result = false;
  if (driver != nullptr && startKnown)
    result = driver->IssueCard(card.RegisterId, card.BuildingCode, card.FloorCode, card.RoomCode,
                               card.GuestName, StartTime, card.CheckOutTime, card.IsCopy, CardNo);

  if (result && settings.UseNativeDoorlockDb && !card.IsCopy && store)
    store->UpdateLastCheckInTime(RoomNo, StartTime);
  if (settings.SaveDoorlockRecord && store)
    store->AddIssueCardRecord(card.RegisterId, std::to_string(CardNo), RoomNo, 1, StartTime,
                              card.CheckInTime, card.CheckOutTime, card.IsCopy, card.GuestName,
                              clock(), parts.EncoderNo);
  return result;
}
