/*
 * Builds the member-card kind's row on the first call and keeps it, and makes the function that
 * submits operations to a device.
 */
#include "kinds/member/MemberKind.h"

#include "device/LibraryKindRow.h"
#include "kinds/member/LibraryMemberUnit.h"

const TKindRow& MemberKindRow() {
  static const TKindRow row = LibraryKindRow<TMemberDLL, TLibraryMember, TBaseMember>(
      3, "member", "VorsaTavik会员卡接口", "会员卡接口监听服务器已经启动...",
      TPortKey{"MemberPortNo", 8883});
  return row;
}

TMemberSubmit MemberSubmitOf(TDevice& device) {
  return DriverSubmit<TMemberOperation, TMemberOutcome, TMemberParts>(MemberDevice(device));
}
