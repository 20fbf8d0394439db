// Writing a guest card with the door-lock rules for its start time and history: the same for
// an issue request and for the test window.
#pragma once

#include <cstdint>
#include <string>

#include "kinds/door/DoorlockParts.h"
#include "kinds/door/Stay.h"
#include "text/DateTime.h"

class TRoomPlace;

// One guest card to write: for whom, which room, which stay.
struct TGuestCard {
  TStay Stay;
  TDateTime CheckInTime = 0;   // start of the stay, as the card is to carry it
  TDateTime CheckOutTime = 0;  // end of the stay, the card's end time
  bool IsCopy = false;         // a further card for a stay that already has one
  // The room's start kept in the store as with UseNativeDoorlockDb, whatever that says.
  bool KeepsRoomStart = false;
};

// Writes the card with the parts' driver and record store. A new card starts at the check-in
// time, or with the record store in use (UseNativeDoorlockDb) the present moment less
// DelayMinutes. With the room's start kept (UseNativeDoorlockDb, or the card's
// KeepsRoomStart), a copy card starts at the room's stored start time (the present moment less
// DelayMinutes, stored first, when the room has none), and a new card's start time is stored
// for the room when written. A copy card whose room's start time can't be read (the store
// fails) is not written: false, no driver call, its history row without a start time. With
// SaveDoorlockRecord a history row is written whether the card was written or not. False when
// the driver failed or there is none; the driver's own errors pass through, and then nothing
// more is stored.
// With the room's start kept in a store, a card waits for its room's turn (TRoomTurns) while
// another encoder works for the room, up to QueueTimeout seconds (0 or less: as long as that
// takes); a card whose wait ran out is not written: false, logged, its history row without a
// start time.
// Raises EConvertError, after logging why, when the start time a card would carry falls
// outside its years (2000 to 2099), before anything is stored.
// `place`, when given, is the card's place in its room's line (TakeRoomTurn): its turn waits
// for the requests for the room that arrived before it as well.
bool IssueGuestCard(const TGuestCard& card, const TDoorlockParts& parts, uint64_t& CardNo,
                    TRoomPlace* place = nullptr);
