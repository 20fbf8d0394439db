// The seam between the door-lock interface and one make of card encoder. Every operation
// has a neutral body, so a driver overrides only what its lock supports.
#pragma once

#include <cstdint>
#include <string>

#include "text/DateTime.h"

class TBaseDoorlock {
 public:
  virtual ~TBaseDoorlock() = default;

  // Shows the driver's own settings window modally.
  virtual void ShowOptions() {}
  // Opens the connection to the encoder; true when open.
  virtual bool OpenPort() { return false; }
  // Sounds the encoder's buzzer.
  virtual void Beep() {}
  // Closes the connection to the encoder; true when closed.
  virtual bool ClosePort() { return false; }
  // Whether the last OpenPort opened the connection and no ClosePort came since; safe to ask
  // from any thread.
  virtual bool PortIsOpen() const { return false; }
  // Writes a guest card; on success stores its number in CardNo.
  virtual bool IssueCard(std::string RegisterId, std::string BuildingCode, std::string FloorCode,
                         std::string RoomCode, std::string GuestName, TDateTime StartTime,
                         TDateTime EndTime, bool IsCopy, int64_t& CardNo) {
    (void)RegisterId, (void)BuildingCode, (void)FloorCode, (void)RoomCode, (void)GuestName;
    (void)StartTime, (void)EndTime, (void)IsCopy, (void)CardNo;
    return false;
  }
  // Reads the card on the encoder; on success stores its number in CardNo.
  virtual bool ReadCard(int64_t& CardNo) {
    (void)CardNo;
    return false;
  }
  // Reads the card on the encoder as ReadCard does, and stores the card's content as the
  // encoder gave it in Content (empty for a driver that does not hand it back).
  virtual bool ReadCardContent(int64_t& CardNo, std::string& Content) {
    Content.clear();
    return ReadCard(CardNo);
  }
  // Erases the card on the encoder.
  virtual bool EraseCard() { return false; }
};
