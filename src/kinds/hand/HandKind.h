// The hand-tag kind's row and device.
#pragma once

#include "device/DriverDevice.h"
#include "kinds/hand/BaseHandUnit.h"
#include "kinds/hand/HandOperations.h"
#include "protocol/KindRow.h"

// A hand-tag device: its driver is a TBaseHand.
using THandDevice = TDriverDevice<TBaseHand>;

// Kind 4: title, port, start line, the device over the hand-tag library.
const TKindRow& HandKindRow();
// A device of the hand-tag row as what it is; raises std::bad_cast for another kind's.
inline THandDevice& HandDevice(TDevice& device) {
  return dynamic_cast<THandDevice&>(device);
}
