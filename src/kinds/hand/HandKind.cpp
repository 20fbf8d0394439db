#include "kinds/hand/HandKind.h"

#include "device/LibraryKindRow.h"
#include "kinds/hand/BaseHandUnit.h"
#include "kinds/hand/HandMessageHandlerUnit.h"
#include "kinds/hand/LibraryHandUnit.h"
#include "log/LogFileUnit.h"

TKindRow& HandKindRow() {
  static TKindRow row = [] {
    TKindRow r = LibraryKindRow<THandMessageHandler, THandDLL, TLibraryHand>(
        4, "hand", "VorsaTavik手牌接口", "手牌接口监听服务器已经启动...", &TSysOption::HandPortNo,
        HandDLLFileName, "手牌驱动库", HandDriver);
    // The hand-tag handler logs a failed answer write; so is one that fails after it.
    r.WriteFailed = [](const std::string& text) { LogLine(text); };
    return r;
  }();
  return row;
}
