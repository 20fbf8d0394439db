/*
 * Builds the hand-tag kind's row on the first call and keeps it, and makes the function that
 * submits operations to a device.
 */
#include "kinds/hand/HandKind.h"

#include "device/LibraryKindRow.h"
#include "kinds/hand/LibraryHandUnit.h"

const TKindRow& HandKindRow() {
  static const TKindRow row = LibraryKindRow<THandDLL, TLibraryHand, TBaseHand>(
      4, "hand", "VorsaTavik手牌接口", "手牌接口监听服务器已经启动...",
      TPortKey{"HandPortNo", 8886});
  return row;
}

THandSubmit HandSubmitOf(TDevice& device) {
  return DriverSubmit<THandOperation, THandOutcome, THandParts>(HandDevice(device));
}
