#include "kinds/hand/HandKind.h"

#include "device/LibraryKindRow.h"
#include "kinds/hand/LibraryHandUnit.h"

const TKindRow& HandKindRow() {
  static const TKindRow row = LibraryKindRow<THandDLL, TLibraryHand, TBaseHand>(
      4, "hand", "VorsaTavik手牌接口", "手牌接口监听服务器已经启动...",
      TPortKey{"HandPortNo", 8886});
  return row;
}

void Submit(THandDevice& device, THandOperation operation, std::function<void(THandOutcome)> done,
            TTakeUp takeUp) {
  device.Queue<THandOutcome>(
      [&device, operation = std::move(operation)] {
        return CarryOut(operation, THandParts{device.Driver()});
      },
      std::move(done), std::move(takeUp));
}

THandSubmit HandSubmitOf(TDevice& device) {
  THandDevice& kind = HandDevice(device);
  return [&kind](THandOperation operation, std::function<void(THandOutcome)> done, TTakeUp takeUp) {
    Submit(kind, std::move(operation), std::move(done), std::move(takeUp));
  };
}
