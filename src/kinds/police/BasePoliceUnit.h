// The seam between the police interface and one police registration system. Every operation
// has a neutral body, so a driver overrides only what its system supports.
#pragma once

#include <string>

// A guest's registration: the twelve values of the guest document, in its order.
struct TGuest {
  std::string RoomNo;
  std::string EnterTime;
  std::string IdCardTypeID;
  std::string IdCardNo;
  std::string Name;
  std::string Nationality;
  std::string GenderID;
  std::string SalutationID;
  std::string CountryCode;
  std::string ProvinceCode;
  std::string Address;
  std::string Birthday;
};

class TBasePolice {
 public:
  virtual ~TBasePolice() = default;

  // Shows the driver's own settings window modally.
  virtual void ShowOptions() {}
  // The guest to report, owned by the driver and valid until its next call; nullptr for none.
  virtual const TGuest* GetGuest() { return nullptr; }
};
