// The police kind's Test action: the current guest's document in a plain message box.
#pragma once

#include "kinds/police/PoliceKind.h"

// Asks the device's driver for the current guest on the device worker and shows its document
// in a plain message box; nothing when there is no guest. An error (a GenderID that is no
// whole number) shows in the error box.
void ShowPoliceGuest(TPoliceDevice& device);
