#include "kinds/PoliceTestUnit.h"

#include "kinds/BasePoliceUnit.h"
#include "kinds/PoliceMessageHandlerUnit.h"

// Without a driver, or with a driver that has no guest, the result is nullopt.
std::optional<std::string> CurrentGuestText() {
  const TGuest* guest = PoliceDriver != nullptr ? PoliceDriver->GetGuest() : nullptr;
  if (guest == nullptr) return std::nullopt;
  return GuestToXml(*guest);
}
