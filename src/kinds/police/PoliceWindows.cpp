/*
 * Supplies the table row whose first entry shows the current guest, built on first use.
 */
#include "kinds/police/PoliceWindows.h"

#include "kinds/police/PoliceGuestBoxUnit.h"
#include "kinds/police/PoliceKind.h"

const TKindWindowsRow& PoliceWindowsRow() {
  static const TKindWindowsRow row{[](TDevice& device) { ShowPoliceGuest(PoliceDevice(device)); },
                                   nullptr};
  return row;
}
