// The member-card kind's row and device.
#pragma once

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
