/*
 * Turns the driver's current guest into XML at once, while the driver's record is still valid.
 */
#include "kinds/police/PoliceTestUnit.h"

#include "kinds/police/BasePoliceUnit.h"
#include "kinds/police/PoliceGuest.h"

std::optional<std::string> CurrentGuestText(TBasePolice* driver) {
  const TGuest* guest = driver != nullptr ? driver->GetGuest() : nullptr;
  if (guest == nullptr) return std::nullopt;
  return GuestToXml(*guest);
}
