// The rows the kinds supply: what the host does by kind.
#include <gtest/gtest.h>

#include <typeinfo>

#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "host/KindRows.h"
#include "kinds/HandMessageHandlerUnit.h"
#include "kinds/MemberMessageHandlerUnit.h"
#include "kinds/PoliceMessageHandlerUnit.h"
#include "settings/SysOptionUnit.h"

namespace {

TEST(KindRows, EachKindHasItsTitlePortHandlerAndConnectionRule) {
  TSysOption settings("");
  settings.DoorlockPortNo = 1001;
  settings.PolicePortNo = 1002;
  settings.MemberPortNo = 1003;
  settings.HandPortNo = 1004;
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
  } cases[] = {
      {1, "VorsaTavik门锁接口", "门锁接口监听服务器已经启动...", 1001,
       typeid(TDoorlockMessageHandler), true},
      {2, "VorsaTavik公安接口", "公安接口监听服务器已经启动...", 1002,
       typeid(TPoliceMessageHandler), false},
      {3, "VorsaTavik会员卡接口", "会员卡接口监听服务器已经启动...", 1003,
       typeid(TMemberMessageHandler), false},
      {4, "VorsaTavik手牌接口", "手牌接口监听服务器已经启动...", 1004, typeid(THandMessageHandler),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const TKindRow* row = KindRow(c.kind);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->Title, c.title);
    EXPECT_STREQ(row->StartLine, c.startLine);
    EXPECT_EQ(KindPort(*row), c.port);
    const auto handler = row->CreateHandler();
    EXPECT_EQ(typeid(*handler), c.handler);
    EXPECT_EQ(row->KeepOpen(), c.keepOpen);
    EXPECT_FALSE(row->HasDriver());
    row->ShowOptions();  // no driver: nothing happens
  }
  EXPECT_EQ(KindRow(0), nullptr);
  EXPECT_EQ(KindRow(5), nullptr);
  KeepConnectionOpen = false;
  SysOption = nullptr;
}

}  // namespace
