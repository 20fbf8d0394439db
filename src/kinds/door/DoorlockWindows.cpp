#include "kinds/door/DoorlockWindows.h"

#include "kinds/door/DoorlockKind.h"
#include "kinds/door/DoorlockTestFormUnit.h"
#include "kinds/door/OptionFormUnit.h"

const TKindWindowsRow& DoorlockWindowsRow() {
  static const TKindWindowsRow row{
      [](TDevice& device) { ShowDoorlockTestForm(DoorlockDevice(device)); },
      // The driver shows the lock options window over the device's options.
      [](TDevice& device) {
        TDoorlockDevice& door = DoorlockDevice(device);
        door.OptionsWindow = [&door] { ShowOptionForm(door.Options(), door.Worker()); };
      }};
  return row;
}
