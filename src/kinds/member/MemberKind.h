// The member-card kind's row and device.
#pragma once

#include <functional>

#include "device/DriverDevice.h"
#include "kinds/member/BaseMemberUnit.h"
#include "kinds/member/MemberOperations.h"
#include "protocol/KindRow.h"

// A member-card device: its driver is a TBaseMember.
using TMemberDevice = TDriverDevice<TBaseMember>;

// Kind 3: title, port, start line, the device over the member-card library.
const TKindRow& MemberKindRow();
// A device of the member-card row as what it is; raises std::bad_cast for another kind's.
inline TMemberDevice& MemberDevice(TDevice& device) {
  return dynamic_cast<TMemberDevice&>(device);
}

// Queues the operation on the device's worker behind those already waiting (QueueOperation's
// rule); `done` runs there with the outcome, the driver being the one installed when the
// operation's turn comes. Safe from any thread.
void Submit(TMemberDevice& device, TMemberOperation operation, std::function<void(TMemberOutcome)> done,
            TTakeUp takeUp = {});
