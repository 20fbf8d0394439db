/*
 * Pairs each kind's row with the functions that open its windows, and binds them to a given
 * device. GiveKindWindows hands the driver its options window; KindWindows returns the commands
 * for the main window. These commands keep a reference to the device, so it must outlive them.
 */
#include "host/KindWindowsUnit.h"

#include "kinds/door/DoorlockKind.h"
#include "kinds/door/DoorlockTestFormUnit.h"
#include "kinds/door/OptionFormUnit.h"
#include "kinds/hand/HandKind.h"
#include "kinds/hand/HandTestFormUnit.h"
#include "kinds/member/MemberKind.h"
#include "kinds/member/MemberTestFormUnit.h"
#include "kinds/police/PoliceGuestBoxUnit.h"
#include "kinds/police/PoliceKind.h"

namespace {

// The door lock's driver shows the lock options window over the device's options.
void GiveDoorlockOptionsWindow(TDevice& device) {
  TDoorlockDevice& door = DoorlockDevice(device);
  // Captures the device by reference and reads its options and worker when the window opens, not
  // now.
  door.OptionsWindow = [&door] { ShowOptionForm(door.Options(), door.Worker()); };
}

}  // namespace

const std::vector<TKindWindowsRow>& KindWindowsRows() {
  // Each test entry converts the general device to its kind's own type, so a row may only be used
  // with a device of that kind.
  static const std::vector<TKindWindowsRow> rows = {
      {DoorlockKindRow, [](TDevice& d) { ShowDoorlockTestForm(DoorlockDevice(d)); },
       GiveDoorlockOptionsWindow},
      {PoliceKindRow, [](TDevice& d) { ShowPoliceGuest(PoliceDevice(d)); }, nullptr},
      {MemberKindRow, [](TDevice& d) { ShowMemberTestForm(MemberDevice(d)); }, nullptr},
      {HandKindRow, [](TDevice& d) { ShowHandTestForm(HandDevice(d)); }, nullptr},
  };
  return rows;
}

namespace {

const TKindWindowsRow* WindowsOf(const TKindRow& row) {
  for (const TKindWindowsRow& windows : KindWindowsRows())
    if (&windows.Row() == &row) return &windows;
  return nullptr;
}

}  // namespace

void GiveKindWindows(const TKindRow& row, TDevice& device) {
  // Kinds with a null GiveOptionsWindow are left as they are.
  if (const TKindWindowsRow* windows = WindowsOf(row); windows && windows->GiveOptionsWindow)
    windows->GiveOptionsWindow(device);
}

TKindWindows KindWindows(const TKindRow& row, TDevice& device) {
  TKindWindows windows;
  // Without a driver both commands stay empty. The result reflects this moment, so ask again after
  // the driver changes.
  if (!device.HasDriver()) return windows;
  windows.ShowOptions = [&device] { device.ShowOptions(); };
  if (const TKindWindowsRow* kind = WindowsOf(row))
    windows.ShowTest = [show = kind->ShowTest, &device] { show(device); };
  return windows;
}
