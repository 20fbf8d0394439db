// Waiting for a room's turn (TRoomTurns) while another encoder works for the room: the same
// wait and log lines for a card and for a checkout; and which operations take the turn, so
// that a request takes its place in the room's line when it arrives at its encoder.
#pragma once

#include <optional>
#include <string>

#include "kinds/door/DoorlockOperations.h"
#include "kinds/door/store/RoomTurns.h"

class TLogFile;

// The room's turn, waiting up to `waitSeconds` (0 or less: as long as it takes) while another
// encoder holds it, or while an earlier request for the room is still to come at another
// encoder; logs the wait to `log`, and an empty turn when the wait ran out. `place` is the
// request's place in RoomNo's line, spent on the turn and left when the wait ran out; without one
// (null or empty) the turn is given as soon as the room is free.
TRoomTurns::TTurn TakeRoomTurn(TRoomTurns& turns, const std::string& RoomNo, int waitSeconds,
                               const TLogFile* log, TRoomPlace* place = nullptr);

// The room whose turn the operation takes when carried out on `parts` (CarryOut): an issue
// that keeps its room's start (UseNativeDoorlockDb or its KeepsRoomStart) with a store, a
// checkout with SaveDoorlockRecord and a store; none for the rest. The room's key is
// building, floor and room code.
std::optional<std::string> RoomWhoseTurnItTakes(const TDoorlockOperation& operation,
                                                const TDoorlockParts& parts);
