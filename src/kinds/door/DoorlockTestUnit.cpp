/*
 * Writes and reads test cards through the same issue function and driver that requests use, with a
 * fixed guest name and times taken as typed.
 */
#include "kinds/door/DoorlockTestUnit.h"

#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/CardTime.h"
#include "kinds/door/GuestCardIssue.h"

uint64_t WriteTestCard(const TTestCard& card, const TDoorlockParts& parts) {
  TGuestCard guest;
  guest.Stay.BuildingCode = card.BuildingCode;
  guest.Stay.FloorCode = card.FloorCode;
  guest.Stay.RoomCode = card.RoomCode;
  guest.Stay.GuestName = "Test";
  guest.CheckInTime = StrToDateTime(card.CheckIn);
  CheckCardTime(guest.CheckInTime, "入住时间", parts.Log);
  guest.CheckOutTime = StrToDateTime(card.CheckOut);
  CheckCardTime(guest.CheckOutTime, "离店时间", parts.Log);
  guest.IsCopy = card.IsCopy;
  uint64_t cardNo = 0;
  IssueGuestCard(guest, parts, cardNo);
  return cardNo;
}

uint64_t ReadTestCard(TBaseDoorlock* driver) {
  uint64_t cardNo = 0;
  // Without a driver the call is skipped and the number stays 0.
  if (driver != nullptr) driver->ReadCard(cardNo);
  return cardNo;
}
