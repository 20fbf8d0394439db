// What the door-lock test window does with the encoder and the record store: fixed test values
// where a request would carry data, and the issue rules of a request.
#pragma once

#include <cstdint>
#include <string>

#include "device/TestCardTimes.h"
#include "kinds/door/DoorlockParts.h"
#include "text/DateTime.h"

// The room and stay of a test card as the window's edits hold them.
struct TTestCard {
  std::string BuildingCode;
  std::string FloorCode;
  std::string RoomCode;
  std::string CheckIn;   // date-time text
  std::string CheckOut;  // date-time text
  bool IsCopy = false;
};

// Writes a test card for guest "Test" with no registration, the times unshifted, with the
// parts' driver, store and settings, the parts' clock for the present. Raises EConvertError before
// anything is written or stored when a time text is no date-time or a time a card can't carry
// (outside 2000 to 2099; logged). The card number written, 0 when the write failed.
uint64_t WriteTestCard(const TTestCard& card, const TDoorlockParts& parts);

// Reads the card on the encoder of `driver`; its number, or 0 when nothing was read or there
// is no driver.
uint64_t ReadTestCard(TBaseDoorlock* driver);
