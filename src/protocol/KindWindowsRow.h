// A kind's windows, as the kind's windows library supplies them beside its row: what the main
// window's Test command opens over a device of the kind, and the options window the kind's
// driver leaves to the program. Declares no window itself: the run's core can name it.
#pragma once

#include "protocol/Device.h"

struct TKindWindowsRow {
  // Opens the kind's test window over a device of the kind.
  void (*ShowTest)(TDevice& device) = nullptr;
  // Gives a device of the kind the options window its driver shows; null: the driver shows
  // its own.
  void (*GiveOptionsWindow)(TDevice& device) = nullptr;
};
