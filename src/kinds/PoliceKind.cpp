/*
 * Builds the police kind's row once and returns it by reference, so a Test action set on it stays
 * for later callers.
 */
#include "kinds/PoliceKind.h"

#include "kinds/BasePoliceUnit.h"
#include "kinds/LibraryKindRow.h"
#include "kinds/LibraryPoliceUnit.h"
#include "kinds/PoliceMessageHandlerUnit.h"

TKindRow& PoliceKindRow() {
  static TKindRow row = LibraryKindRow<TPoliceMessageHandler, TPoliceDLL, TLibraryPolice>(
      2, "police", "VorsaTavik公安接口", "公安接口监听服务器已经启动...", &TSysOption::PolicePortNo,
      PoliceDLLFileName, "公安驱动库", PoliceDriver);
  return row;
}
