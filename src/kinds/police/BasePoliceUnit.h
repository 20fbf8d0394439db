// The seam between the police interface and one police registration system. Every operation
// has a neutral body, so a driver overrides only what its system supports.
#pragma once

#include <string>

#include "kinds/police/PoliceGuest.h"

class TBasePolice {
 public:
  virtual ~TBasePolice() = default;

  // Shows the driver's own settings window modally.
  virtual void ShowOptions() {}
  // The guest to report, owned by the driver and valid until its next call; nullptr for none.
  virtual const TGuest* GetGuest() { return nullptr; }
};
