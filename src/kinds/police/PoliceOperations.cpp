/*
 * Asks the driver for its guest and copies it, since the driver's record lasts only until its next
 * call.
 */
#include "kinds/police/PoliceOperations.h"

#include "kinds/police/BasePoliceUnit.h"

TPoliceOutcome CarryOut(const TPoliceOperation&, const TPoliceParts& parts) {
  TPoliceOutcome outcome;
  const TGuest* guest = parts.Driver != nullptr ? parts.Driver->GetGuest() : nullptr;
  if (guest != nullptr) outcome.Guest = *guest;
  outcome.Result = OutcomeOf(guest != nullptr, false);
  return outcome;
}
