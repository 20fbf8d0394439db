/*
 * Chooses the start time a card carries, has the driver write the card, then updates the room's
 * stored start and the history. With UseNativeDoorlockDb a new card starts at the clock's time
 * less DelayMinutes, and a copy reuses the room's stored start; otherwise the card's own check-in
 * time is used.
 */
#include "doorlock/GuestCardIssue.h"

#include "doorlock/DoorlockRecordManagerUnit.h"
#include "driver/BaseDoorlockUnit.h"
#include "settings/SysOptionUnit.h"

bool IssueGuestCard(const TGuestCard& card, const TSysOption& settings, const TClock& clock,
                    int64_t& CardNo) {
  const std::string RoomNo = card.BuildingCode + card.FloorCode + card.RoomCode;
  TDateTime StartTime = card.CheckInTime;
  if (settings.UseNativeDoorlockDb) {
    if (card.IsCopy) {
      StartTime = DoorlockRecordManager ? DoorlockRecordManager->GetLastCheckInTime(RoomNo) : 0;
      // No store, no stored time or a failed lookup: the copy gets a fresh start, inserted so that
      // the next copy finds it.
      if (StartTime == 0) {
        StartTime = IncMinute(clock(), -settings.DelayMinutes);
        if (DoorlockRecordManager) DoorlockRecordManager->InsertRoom(RoomNo, StartTime);
      }
    } else {
      StartTime = IncMinute(clock(), -settings.DelayMinutes);
    }
  }

  bool result = false;
  if (DoorlockDriver != nullptr)
    result = DoorlockDriver->IssueCard(card.RegisterId, card.BuildingCode, card.FloorCode,
                                       card.RoomCode, card.GuestName, StartTime, card.CheckOutTime,
                                       card.IsCopy, CardNo);

  // Stored only after a successful write, or later copies would carry a start that no card has.
  if (result && settings.UseNativeDoorlockDb && !card.IsCopy && DoorlockRecordManager)
    DoorlockRecordManager->UpdateLastCheckInTime(RoomNo, StartTime);
  // Failed attempts are recorded as well, with CardNo as the driver left it.
  if (settings.SaveDoorlockRecord && DoorlockRecordManager)
    DoorlockRecordManager->AddIssueCardRecord(card.RegisterId, std::to_string(CardNo), RoomNo, 1,
                                              StartTime, card.CheckInTime, card.CheckOutTime,
                                              card.IsCopy, card.GuestName, clock());
  return result;
}
