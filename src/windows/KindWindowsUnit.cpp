/*
 * Links a kind's row to its window functions. One macro list declares the accessors and generates
 * the lookup, so a kind added to it must define both functions or linking fails.
 */
#include "windows/KindWindowsUnit.h"

#include "protocol/KindWindowsRow.h"
#include "run/KindTable.h"

// Each kind's row and windows, as its folder supplies them.
#define DOORLOCK_KIND_DECLARED(Name) \
  const TKindRow& Name##KindRow();   \
  const TKindWindowsRow& Name##WindowsRow();
DOORLOCK_KINDS(DOORLOCK_KIND_DECLARED)
#undef DOORLOCK_KIND_DECLARED

namespace {

// Compares addresses, not contents: a copy of a kind's row finds nothing and gives null.
const TKindWindowsRow* WindowsOf(const TKindRow& row) {
#define DOORLOCK_KIND_WINDOWS(Name) \
  if (&row == &Name##KindRow()) return &Name##WindowsRow();
  DOORLOCK_KINDS(DOORLOCK_KIND_WINDOWS)
#undef DOORLOCK_KIND_WINDOWS
  return nullptr;
}

}  // namespace

void GiveKindWindows(const TKindRow& row, TDevice& device) {
  if (const TKindWindowsRow* windows = WindowsOf(row); windows && windows->GiveOptionsWindow)
    windows->GiveOptionsWindow(device);
}

TKindWindows KindWindows(const TKindRow& row, TDevice& device) {
  TKindWindows windows;
  if (!device.HasDriver()) return windows;
  // The functions hold the device by reference and must not outlive it.
  windows.ShowOptions = [&device] { device.ShowOptions(); };
  if (const TKindWindowsRow* kind = WindowsOf(row))
    windows.ShowTest = [show = kind->ShowTest, &device] { show(device); };
  return windows;
}
