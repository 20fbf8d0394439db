#include "kinds/member/MemberKind.h"

#include "device/LibraryKindRow.h"
#include "kinds/member/LibraryMemberUnit.h"

const TKindRow& MemberKindRow() {
  static const TKindRow row = LibraryKindRow<TMemberDLL, TLibraryMember, TBaseMember>(
      3, "member", "VorsaTavik会员卡接口", "会员卡接口监听服务器已经启动...",
      TPortKey{"MemberPortNo", 8883});
  return row;
}

void Submit(TMemberDevice& device, TMemberOperation operation,
            std::function<void(TMemberOutcome)> done, TTakeUp takeUp) {
  device.Queue<TMemberOutcome>(
      [&device, operation = std::move(operation)] {
        return CarryOut(operation, TMemberParts{device.Driver()});
      },
      std::move(done), std::move(takeUp));
}

TMemberSubmit MemberSubmitOf(TDevice& device) {
  TMemberDevice& kind = MemberDevice(device);
  return [&kind](TMemberOperation operation, std::function<void(TMemberOutcome)> done,
                 TTakeUp takeUp) {
    Submit(kind, std::move(operation), std::move(done), std::move(takeUp));
  };
}
