// The police guest-registration kind's row and device.
#pragma once

#include "device/DriverDevice.h"
#include "kinds/police/BasePoliceUnit.h"
#include "kinds/police/PoliceOperations.h"
#include "protocol/KindRow.h"

// A police device: its driver is a TBasePolice.
using TPoliceDevice = TDriverDevice<TBasePolice>;

// Kind 2: title, port, start line, the device over the police library.
const TKindRow& PoliceKindRow();
// A device of the police row as what it is; raises std::bad_cast for another kind's.
inline TPoliceDevice& PoliceDevice(TDevice& device) {
  return dynamic_cast<TPoliceDevice&>(device);
}
