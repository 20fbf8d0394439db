// The seam between the door-lock interface and one make of card encoder. Every operation
// has a neutral body, so a driver overrides only what its lock supports.
#pragma once

#include <cstdint>
#include <string>

#include "kinds/door/Stay.h"
#include "text/DateTime.h"

// A guest card as the encoder writes it: the stay's room, open from StartTime to EndTime.
struct TEncoderCard {
  TStay Stay;
  TDateTime StartTime = 0;
  TDateTime EndTime = 0;
  bool IsCopy = false;  // a further card for a stay that already has one
};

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
  virtual bool IssueCard(const TEncoderCard& Card, uint64_t& CardNo) {
    (void)Card, (void)CardNo;
    return false;
  }
  // Reads the card on the encoder; on success stores its number in CardNo.
  virtual bool ReadCard(uint64_t& CardNo) {
    (void)CardNo;
    return false;
  }
  // Reads the card on the encoder as ReadCard does, and stores the card's content as the
  // encoder gave it in Content (empty for a driver that does not hand it back).
  virtual bool ReadCardContent(uint64_t& CardNo, std::string& Content) {
    Content.clear();
    return ReadCard(CardNo);
  }
  // Erases the card on the encoder.
  virtual bool EraseCard() { return false; }
};
