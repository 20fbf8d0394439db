// A guest's stay as the door lock knows it: who stays, in which room. The same value whether a
// card is written for it, its checkout recorded or its card handed to the encoder.
#pragma once

#include <string>

struct TStay {
  std::string RegisterId;  // the PMS's registration of the stay
  std::string BuildingCode, FloorCode, RoomCode;
  std::string GuestName;

  // The room's key in the record store and in the rooms' turns: building, floor and room codes
  // run together.
  std::string RoomNo() const { return BuildingCode + FloorCode + RoomCode; }
};
