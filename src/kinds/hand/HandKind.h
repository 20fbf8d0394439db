// The hand-tag kind's row and device.
#pragma once

#include <functional>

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

// Queues the operation on the device's worker behind those already waiting (QueueOperation's
// rule); `done` runs there with the outcome, the driver being the one installed when the
// operation's turn comes. Safe from any thread.
void Submit(THandDevice& device, THandOperation operation, std::function<void(THandOutcome)> done,
            TTakeUp takeUp = {});
