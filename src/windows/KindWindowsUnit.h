// The kinds' windows, as each kind's windows library supplies them for the kinds of the kind
// table (host/KindTable.h): what the main window's Test command opens for a kind, and the
// options window a kind's driver leaves to the program.
#pragma once

#include <functional>

#include "protocol/Device.h"
#include "protocol/KindRow.h"

// What the main window's Options and Test commands open for a device; an empty one means the
// command does nothing.
struct TKindWindows {
  // The driver's options window; empty without a driver.
  std::function<void()> ShowOptions;
  // The kind's test window; empty without a driver.
  std::function<void()> ShowTest;
};

// Gives the device of `row`'s kind the windows its driver opens (the door lock's options
// window); called once when the windows come up.
void GiveKindWindows(const TKindRow& row, TDevice& device);
// The windows of the device as its driver stands now.
TKindWindows KindWindows(const TKindRow& row, TDevice& device);
