#include "kinds/police/PoliceKind.h"

#include "device/LibraryKindRow.h"
#include "kinds/police/LibraryPoliceUnit.h"

const TKindRow& PoliceKindRow() {
  static const TKindRow row = LibraryKindRow<TPoliceDLL, TLibraryPolice, TBasePolice>(
      2, "police", "VorsaTavik公安接口", "公安接口监听服务器已经启动...",
      TPortKey{"PolicePortNo", 8885});
  return row;
}

void Submit(TPoliceDevice& device, TPoliceOperation operation,
            std::function<void(TPoliceOutcome)> done, TTakeUp takeUp) {
  device.Queue<TPoliceOutcome>(
      [&device, operation = std::move(operation)] {
        return CarryOut(operation, TPoliceParts{device.Driver()});
      },
      std::move(done), std::move(takeUp));
}

TPoliceSubmit PoliceSubmitOf(TDevice& device) {
  TPoliceDevice& kind = PoliceDevice(device);
  return [&kind](TPoliceOperation operation, std::function<void(TPoliceOutcome)> done,
                 TTakeUp takeUp) {
    Submit(kind, std::move(operation), std::move(done), std::move(takeUp));
  };
}
