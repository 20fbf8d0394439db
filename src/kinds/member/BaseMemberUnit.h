// The seam between the member-card interface and one make of member-card device. Every
// operation has a neutral body, so a driver overrides only what its device supports.
#pragma once

#include <cstdint>
#include <string>

#include "kinds/member/MemberOperations.h"

class TBaseMember {
 public:
  virtual ~TBaseMember() = default;

  // Shows the driver's own settings window modally.
  virtual void ShowOptions() {}
  // Opens the connection to the device; true when open.
  virtual bool OpenPort() { return false; }
  // Closes the connection to the device; true when closed.
  virtual bool ClosePort() { return false; }
  // Whether a card lies on the device. Kept in its place among the operations; the host
  // never asks.
  virtual bool CardPresent() { return false; }
  // Sounds the device's buzzer.
  virtual void Beep() {}
  // Writes a member card: its number, three further texts passed on as the request gave them,
  // and the card family.
  virtual bool WriteMemberCard(std::string CardNo, std::string Text2, std::string Text3,
                               std::string Text4, int32_t Channel) {
    (void)CardNo, (void)Text2, (void)Text3, (void)Text4, (void)Channel;
    return false;
  }
  // Reads the card on the device into the five outputs (emptied by the caller).
  virtual bool ReadMemberCard(bool ReadFlag, std::string& CardNo, std::string& Password,
                              std::string& ExpireDate, std::string& GuestName, std::string& Score,
                              int32_t Channel) {
    (void)ReadFlag, (void)CardNo, (void)Password, (void)ExpireDate, (void)GuestName;
    (void)Score, (void)Channel;
    return false;
  }
  // Prints a text on the card with this number.
  virtual bool PrintMemberCard(std::string CardNo, std::string PrintText) {
    (void)CardNo, (void)PrintText;
    return false;
  }
};
