// What the main window's Options and Test commands open, by interface kind.
#pragma once

#include <cstdint>
#include <functional>

// The windows one kind supplies; an empty one means the command does nothing for that kind.
struct TKindWindows {
  // The kind's driver options window (the driver's ShowOptions); empty without a driver.
  std::function<void()> ShowOptions;
  // The kind's test window; empty without a driver.
  std::function<void()> ShowTest;
};

// The windows of a kind as its row gives them and the kind's driver reference stands now.
TKindWindows KindWindows(int32_t kind);
