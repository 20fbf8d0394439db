/*
 * Supplies the kind table with the function that opens the hand-tag test window.
 */
#include "kinds/hand/HandWindows.h"

#include "kinds/hand/HandKind.h"
#include "kinds/hand/HandTestFormUnit.h"

const TKindWindowsRow& HandWindowsRow() {
  static const TKindWindowsRow row{[](TDevice& device) { ShowHandTestForm(HandDevice(device)); },
                                   nullptr};
  return row;
}
