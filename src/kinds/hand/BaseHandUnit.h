// The seam between the hand-tag interface and one make of hand-tag encoder. Every operation
// has a neutral body, so a driver overrides only what its encoder supports.
#pragma once

#include <string>

class TBaseHand {
 public:
  virtual ~TBaseHand() = default;

  // Shows the driver's own settings window modally.
  virtual void ShowOptions() {}
  // Opens the connection to the encoder; true when open.
  virtual bool OpenPort() { return false; }
  // Sounds the encoder's buzzer.
  virtual void Beep() {}
  // Closes the connection to the encoder; true when closed.
  virtual bool ClosePort() { return false; }
  // Writes a new tag; HandNo (emptied by the caller) receives the tag's number.
  virtual bool IssueHand(std::string& HandNo) {
    (void)HandNo;
    return false;
  }
  // Reads the tag on the encoder; HandNo (emptied by the caller) receives its number.
  virtual bool ReadHand(std::string& HandNo) {
    (void)HandNo;
    return false;
  }
  // Cancels the tag on the encoder; HandNo (emptied by the caller) receives its number.
  virtual bool EraseHand(std::string& HandNo) {
    (void)HandNo;
    return false;
  }
};
