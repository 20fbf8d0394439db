// A guest's registration as the police system hands it over, and the guest document built
// from it: what a police request reports and the Test action shows.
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

// The guest document "<Guest><RoomNo>..</RoomNo>...<Birthday>..</Birthday></Guest>": the
// twelve elements in order, IdCardTypeID always 11, SalutationID the whole number of GenderID
// plus 1, every other value with "&", "<", ">" escaped. Raises EConvertError when GenderID is
// no whole number.
std::string GuestToXml(const TGuest& guest);
