// What the door-lock test window does with the encoder and the record store: fixed test values
// where a request would carry data, and the issue rules of a request.
#pragma once

#include <cstdint>
#include <string>

#include "text/DateTime.h"

// The test window's initial card times, "yyyy-mm-dd hh:nn:ss": an hour before `now` and two
// days after it.
struct TTestCardTimes {
  std::string CheckIn;
  std::string CheckOut;
};
TTestCardTimes InitialTestCardTimes(TDateTime now);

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
// process's settings. Raises EConvertError before anything is written or stored when a time
// text is no date-time. The card number written, 0 when the write failed.
int64_t WriteTestCard(const TTestCard& card, const TClock& clock);

// Reads the card on the encoder; its number, or 0 when nothing was read.
int64_t ReadTestCard();
