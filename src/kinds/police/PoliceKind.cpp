/*
 * Describes the police kind in a row built once, on first use, and gives front ends a submit
 * function for a device, whose kind is checked by the cast first.
 */
#include "kinds/police/PoliceKind.h"

#include "device/LibraryKindRow.h"
#include "kinds/police/LibraryPoliceUnit.h"

const TKindRow& PoliceKindRow() {
  static const TKindRow row = LibraryKindRow<TPoliceDLL, TLibraryPolice, TBasePolice>(
      2, "police", "VorsaTavik公安接口", "公安接口监听服务器已经启动...",
      TPortKey{"PolicePortNo", 8885});
  return row;
}

TPoliceSubmit PoliceSubmitOf(TDevice& device) {
  return DriverSubmit<TPoliceOperation, TPoliceOutcome, TPoliceParts>(PoliceDevice(device));
}
