/*
 * Builds the guest document as one string. The guest's own IdCardTypeID and SalutationID are not
 * used: the first is fixed and the second derived from GenderID.
 */
#include "kinds/police/PoliceGuest.h"

#include <cstdint>
#include <optional>

#include "text/Errors.h"
#include "text/StringUtils.h"
#include "text/XmlChars.h"

namespace {

// "<Name>" + the escaped value + "</Name>".
std::string Element(const char* name, const std::string& value) {
  // Only the value is escaped, so the name must already be a valid element name.
  return std::string("<") + name + ">" + EscapeXml(value) + "</" + name + ">";
}

}  // namespace

std::string GuestToXml(const TGuest& guest) {
  const std::optional<int32_t> gender = ParseDecimal32(guest.GenderID);
  if (!gender) throw EConvertError("'" + guest.GenderID + "' is not a valid integer value");
  // Widened before adding, so GenderID 2147483647 gives 2147483648 instead of overflowing;
  // GenderID 1 gives 2.
  const int64_t salutation = int64_t{*gender} + 1;
  return "<Guest>" + Element("RoomNo", guest.RoomNo) + Element("EnterTime", guest.EnterTime) +
         "<IdCardTypeID>11</IdCardTypeID>" + Element("IdCardNo", guest.IdCardNo) +
         Element("Name", guest.Name) + Element("Nationality", guest.Nationality) +
         Element("GenderID", guest.GenderID) + "<SalutationID>" + std::to_string(salutation) +
         "</SalutationID>" + Element("CountryCode", guest.CountryCode) +
         Element("ProvinceCode", guest.ProvinceCode) + Element("Address", guest.Address) +
         Element("Birthday", guest.Birthday) + "</Guest>";
}
