/*
 * Builds a guest card from the test window's texts and passes it to IssueGuestCard, so the
 * start-time and record rules of the settings apply to test cards too. Reading goes straight to
 * the driver.
 */
#include "doorlock/DoorlockTestUnit.h"

#include "doorlock/GuestCardIssue.h"
#include "driver/BaseDoorlockUnit.h"
#include "settings/SysOptionUnit.h"

namespace {
constexpr const char* kTimeFormat = "yyyy-mm-dd hh:nn:ss";
}

TTestCardTimes InitialTestCardTimes(TDateTime now) {
  return {FormatDateTime(kTimeFormat, IncMinute(now, -60)),
          FormatDateTime(kTimeFormat, IncMinute(now, 2 * 24 * 60))};
}

int64_t WriteTestCard(const TTestCard& card, const TClock& clock) {
  TGuestCard guest;
  guest.BuildingCode = card.BuildingCode;
  guest.FloorCode = card.FloorCode;
  guest.RoomCode = card.RoomCode;
  guest.GuestName = "Test";
  guest.CheckInTime = StrToDateTime(card.CheckIn);
  guest.CheckOutTime = StrToDateTime(card.CheckOut);
  guest.IsCopy = card.IsCopy;
  int64_t cardNo = 0;
  IssueGuestCard(guest, CurrentSysOption(), clock, cardNo);
  return cardNo;
}

int64_t ReadTestCard() {
  int64_t cardNo = 0;
  // The driver's result is not looked at; without a driver cardNo keeps its initial 0.
  if (DoorlockDriver != nullptr) DoorlockDriver->ReadCard(cardNo);
  return cardNo;
}
