// The rows the kinds supply: what the host does by kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

#include "LogCapture.h"
#include "TestSupport.h"

#include "host/KindRows.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/DoorlockMessageHandlerUnit.h"
#include "kinds/door/NewICDLL.h"
#include "kinds/hand/BaseHandUnit.h"
#include "kinds/hand/HandDLL.h"
#include "kinds/hand/HandMessageHandlerUnit.h"
#include "kinds/member/BaseMemberUnit.h"
#include "kinds/member/MemberDLL.h"
#include "kinds/member/MemberMessageHandlerUnit.h"
#include "kinds/police/BasePoliceUnit.h"
#include "kinds/police/PoliceDLL.h"
#include "kinds/police/PoliceMessageHandlerUnit.h"
#include "settings/SysOptionUnit.h"

namespace {

// Checks the table that tells the host how to treat each kind, from the window title to the
// driver. Both tests look a row up by its kind number and call its functions, which depend on
// global state: the settings, the keep-open flag and the driver references. The first test sets
// and clears the settings and the flag itself and runs without drivers; the second installs one
// driver at a time.
TEST(KindRows, EachKindHasItsTitlePortHandlerAndConnectionRule) {
  TSysOption settings("");
  // Four different ports, so a row that read another kind's setting would be noticed.
  settings.DoorlockPortNo = 1001;
  settings.PolicePortNo = 1002;
  settings.MemberPortNo = 1003;
  settings.HandPortNo = 1004;
  // Points to a local object, so it has to be cleared before the test ends.
  SysOption = &settings;
  // The door-lock flag is set: only the door-lock kind keeps its connections open.
  KeepConnectionOpen = true;

  const struct {
    int32_t kind;
    const char* title;
    const char* startLine;
    int port;
    const std::type_info& handler;
    bool keepOpen;
    // Whether an answer that could not be delivered after its request is logged.
    bool logsWriteFailure;
  } cases[] = {
      {1, "VorsaTavik门锁接口", "门锁接口监听服务器已经启动...", 1001,
       typeid(TDoorlockMessageHandler), true, true},
      {2, "VorsaTavik公安接口", "公安接口监听服务器已经启动...", 1002,
       typeid(TPoliceMessageHandler), false, false},
      {3, "VorsaTavik会员卡接口", "会员卡接口监听服务器已经启动...", 1003,
       typeid(TMemberMessageHandler), false, false},
      {4, "VorsaTavik手牌接口", "手牌接口监听服务器已经启动...", 1004, typeid(THandMessageHandler),
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const TKindRow* row = KindRow(c.kind);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->Title, c.title);
    EXPECT_STREQ(row->StartLine, c.startLine);
    EXPECT_EQ(KindPort(*row), c.port);
    const auto handler = row->CreateHandler();
    // Dereferencing gives the type of the object actually made, not the declared base type.
    EXPECT_EQ(typeid(*handler), c.handler);
    EXPECT_EQ(row->KeepOpen(), c.keepOpen);
    EXPECT_FALSE(row->HasDriver());
    row->ShowOptions();  // no driver: nothing happens
    // Created after the other calls, so it holds only what WriteFailed logs.
    testsupport::LogCapture log;
    // A row may leave this function unset; such a kind logs nothing.
    if (row->WriteFailed) row->WriteFailed("Connection reset by peer");
    EXPECT_EQ(log.Lines(), c.logsWriteFailure ? std::vector<std::string>{"Connection reset by peer"}
                                              : std::vector<std::string>{});
  }
  // The numbers just outside 1 to 4 have no row.
  EXPECT_EQ(KindRow(0), nullptr);
  EXPECT_EQ(KindRow(5), nullptr);
  KeepConnectionOpen = false;
  SysOption = nullptr;
}

// Each kind installs its driver from the installation's library and sets its reference; once
// uninstalled, the reference is empty again, never left on the freed driver.
TEST(KindRows, UninstallingADriverEmptiesItsReference) {
  const struct {
    int32_t kind;
    const char* library;
    // A function rather than a value, because the global is looked at both before and after
    // uninstalling.
    std::function<bool()> referenceSet;
  } cases[] = {
      {1, NewICDLLFileName, [] { return DoorlockDriver != nullptr; }},
      {2, PoliceDLLFileName, [] { return PoliceDriver != nullptr; }},
      {3, MemberDLLFileName, [] { return MemberDriver != nullptr; }},
      {4, HandDLLFileName, [] { return HandDriver != nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Declared before the installed driver, so the directory outlives it even if a check ends the
    // test early.
    testsupport::TempDir dir;
    std::filesystem::copy_file(std::filesystem::path(DOORLOCK_BIN_DIR) / c.library,
                               dir.path() / c.library);
    testsupport::LogCapture log;
    const TKindRow* row = KindRow(c.kind);
    // Takes the directory only; the row itself knows the name of its library.
    TInstalledDriver installed = row->InstallDriver(dir.dir());
    ASSERT_TRUE(installed);
    EXPECT_TRUE(c.referenceSet());
    EXPECT_TRUE(row->HasDriver());
    installed.reset();
    EXPECT_FALSE(c.referenceSet());
    EXPECT_FALSE(row->HasDriver());
  }
}

}  // namespace
