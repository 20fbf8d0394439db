// Waiting for a room's turn (TRoomTurns) while another encoder works for the room: the same
// wait and log lines for a card and for a checkout.
#pragma once

#include <string>

#include "kinds/door/store/RoomTurns.h"

// The room's turn, waiting up to `waitSeconds` (0 or less: as long as it takes) while another
// encoder holds it; logs the wait, and an empty turn when the wait ran out.
TRoomTurns::TTurn TakeRoomTurn(TRoomTurns& turns, const std::string& RoomNo, int waitSeconds);
