// The table of the kinds' windows, beside the table of kinds: what the main window's Test
// command opens for each kind, and the options window a kind's driver leaves to the program.
#pragma once

#include <functional>
#include <vector>

#include "protocol/Device.h"
#include "protocol/KindRow.h"

// One kind's windows.
struct TKindWindowsRow {
  const TKindRow& (*Row)();
  // Opens the kind's test window over a device of the kind.
  void (*ShowTest)(TDevice& device);
  // Gives a device of the kind the options window its driver shows; null: the driver shows
  // its own.
  void (*GiveOptionsWindow)(TDevice& device);
};

// Every kind's windows, in the order of the kinds.
const std::vector<TKindWindowsRow>& KindWindowsRows();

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
