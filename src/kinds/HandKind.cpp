/*
 * Builds the hand kind's row on the first call; later calls return the same object, so changes to
 * it last.
 */
#include "kinds/HandKind.h"

#include "kinds/BaseHandUnit.h"
#include "kinds/HandMessageHandlerUnit.h"
#include "kinds/LibraryHandUnit.h"
#include "kinds/LibraryKindRow.h"

TKindRow& HandKindRow() {
  static TKindRow row = LibraryKindRow<THandMessageHandler, THandDLL, TLibraryHand>(
      4, "hand", "VorsaTavik手牌接口", "手牌接口监听服务器已经启动...", &TSysOption::HandPortNo,
      HandDLLFileName, "手牌驱动库", HandDriver);
  return row;
}
