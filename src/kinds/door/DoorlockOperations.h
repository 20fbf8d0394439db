// The door lock's operations as values, whichever front end a request came through: issue a
// guest card, read the card on the encoder, erase it; and what each came to.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "kinds/door/DoorlockParts.h"
#include "kinds/door/Stay.h"
#include "protocol/OperationQueue.h"
#include "protocol/Outcome.h"
#include "text/DateTime.h"

class TDevice;

class TRoomPlace;
class TSysOption;

// A guest card for a stay.
struct TIssueCard {
  TStay Stay;
  TDateTime CheckInTime = 0;   // as the request gives it, before DelayMinutes
  TDateTime CheckOutTime = 0;  // as the request gives it, before DelayMinutes2
  bool IsCopy = false;         // a duplicate for a stay that already has a card
  // The room's start is kept in the store whatever UseNativeDoorlockDb says: a copy carries
  // the start of the room's last new card, and a new card's start is stored (FIAS keys, whose
  // check-in is when the PMS sent the record, not when the stay began).
  bool KeepsRoomStart = false;
};
// The card lying on the encoder.
struct TReadCard {};
// Erase the card lying on the encoder.
struct TEraseCard {};
// A guest's checkout: recorded in the history, no card touched.
struct TCheckout {
  TStay Stay;
};
using TDoorlockOperation = std::variant<TIssueCard, TReadCard, TEraseCard, TCheckout>;

struct TDoorlockOutcome {
  TOutcomeResult Result = TOutcomeResult::Failed;
  // The written or read card's number (0: none); an issue hands back what the driver gave
  // whether the card was written or not. The driver's signed 64 bits, taken as they are.
  uint64_t CardNo = 0;
  // A read card's content text as the encoder library gave it.
  std::string Content;
  // A checkout: its history row was written (not without SaveDoorlockRecord or a store).
  bool Recorded = false;
  // The error the driver or its library raised, when it did (Failed then).
  std::string Error;
};

// How a front end hands an operation to one device of the kind: queued on its worker behind
// those already waiting, `done` run there with the outcome; the device decides Busy, Refused and
// Failed as for every front end (QueueOperation).
using TDoorlockSubmit = std::function<void(
    TDoorlockOperation, std::function<void(TDoorlockOutcome)> done, TTakeUp takeUp)>;
// How a front end reaches `device`, a device of the kind's row (std::bad_cast for another
// kind's); the device outlives what it gives.
TDoorlockSubmit DoorlockSubmitOf(TDevice& device);

// The start of a stay as an issued card carries it: `checkIn` less DelayMinutes. Raises
// EConvertError, after logging why ("入住时间") to `log`, when a card can't carry it.
TDateTime CardCheckIn(TDateTime checkIn, const TSysOption& settings, const TLogFile* log);
// The end of a stay as an issued card carries it: `checkOut` plus DelayMinutes2. Raises
// EConvertError, after logging why ("离店时间") to `log`, when a card can't carry it.
TDateTime CardCheckOut(TDateTime checkOut, const TSysOption& settings, const TLogFile* log);

// Whether a card can carry the start (the end) of a stay once shifted as CardCheckIn
// (CardCheckOut) shifts it; no log line.
bool CardCarriesCheckIn(TDateTime checkIn, const TSysOption& settings);
bool CardCarriesCheckOut(TDateTime checkOut, const TSysOption& settings);

// Carries the operation out on a device's parts with the card issue rules (delays, stored
// start for copies, history rows); call it on the device's worker thread. Writes the driver's
// and the rules' own log lines, not the front end's. Done or Failed (no driver: Failed, and an
// issue still writes its history row). Raises what the rules and the driver raise:
// EConvertError, after logging why, for a time a card can't carry; then no card is written.
// A checkout makes no driver call: with SaveDoorlockRecord and a store it takes its room's
// turn as a card does (waiting up to QueueTimeout; a wait that runs out is Busy, nothing
// written), writes one history row (CardType 2, CardNo "0", the room key, OpratingTime and
// CheckOutTime the present, no other times) and is Done and Recorded; a row the store can't
// take is the store's to keep and log. Without them it is Done, not Recorded.
// `place`, when given, is the operation's place in its room's line, taken as it arrived at its
// encoder: its room's turn waits for the requests that arrived before it too (TRoomTurns).
TDoorlockOutcome CarryOut(const TDoorlockOperation& operation, const TDoorlockParts& parts,
                          TRoomPlace* place = nullptr);

// The operation's outcome line for the log, the same for every front end: "房间(07)发卡成功" /
// "房间(07)发卡失败", "读卡成功，卡号为：123" / "读卡失败", "注销卡成功" / "注销卡失败",
// "房间(07)退房已记录" / "房间(07)退房未保存记录" (Done, not Recorded) / "房间(07)退房记录失败".
// Anything but Done is a failure. `room` names the room in place of the room code (a front
// end's own room number, such as the PMS's).
std::string OutcomeLine(const TDoorlockOperation& operation, const TDoorlockOutcome& outcome,
                        const std::optional<std::string>& room = std::nullopt);
