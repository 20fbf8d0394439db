// The main window on Qt's offscreen platform: title by kind, start and stop lines, commands.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>

#include "TestSupport.h"
#include "host/InterfaceGlobals.h"
#include "host/MainFormUnit.h"
#include "host/TcpServer.h"
#include "protocol/DeviceWorker.h"
#include "settings/SysOptionUnit.h"

namespace {

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.DoorlockPortNo = testsupport::FreePort();
    SysOption = &settings_;
    DeviceWorker = &worker_;
    InterfaceKind = 1;
  }
  void TearDown() override {
    SysOption = nullptr;
    DeviceWorker = nullptr;
    InterfaceKind = 0;
    MainFormCommands = {};
  }

  TSysOption settings_{""};
  TDeviceWorker worker_;
};

TEST_F(MainFormTest, ShowsTheKindsTitleAndStartsAndStopsTheListener) {
  QPlainTextEdit* memo;
  {
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), QString("VorsaTavik门锁接口"));
    EXPECT_EQ(QApplication::applicationName(), QString("VorsaTavik门锁接口"));
    memo = form.findChild<QPlainTextEdit*>("InfoMemo");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), QString("门锁接口监听服务器已经启动..."));
    EXPECT_TRUE(form.TCPServer()->Active());
    EXPECT_EQ(form.TCPServer()->Port(), settings_.DoorlockPortNo);
    form.StopServer();
    EXPECT_EQ(memo->toPlainText(),
              QString("门锁接口监听服务器已经启动...\n接口监听服务器已经停止。"));
  }
}

TEST_F(MainFormTest, CarriesTheMenusToolBarAndActions) {
  TMainForm form;
  const struct {
    const char* name;
    const char* text;
  } actions[] = {{"ExitAction", "退出(&X)"},
                 {"OptionAction", "选项(&O)..."},
                 {"ChangePasswordAction", "更改管理员密码(&C)"},
                 {"AboutAction", "关于(&A)..."},
                 {"TestAction", "测试(&T)"}};
  for (const auto& a : actions) {
    auto* action = form.findChild<QAction*>(a.name);
    ASSERT_NE(action, nullptr) << a.name;
    EXPECT_EQ(action->text(), QString(a.text)) << a.name;
  }
  auto* toolBar = form.findChild<QToolBar*>("ToolBar");
  ASSERT_NE(toolBar, nullptr);
  QStringList buttons;
  for (QAction* action : toolBar->actions())
    buttons << (action->isSeparator() ? "|" : action->objectName());
  EXPECT_EQ(buttons, QStringList({"OptionAction", "ChangePasswordAction", "|", "AboutAction", "|",
                                  "ExitAction"}));
  QStringList menus;
  for (QAction* action : form.menuBar()->actions()) menus << action->text();
  EXPECT_EQ(menus, QStringList({"文件(&F)", "工具(&T)", "帮助(&H)"}));
}

TEST_F(MainFormTest, ARefusedPasswordKeepsTheWindowOpen) {
  int asked = 0;
  bool allow = false;
  MainFormCommands.CheckAdminPassword = [&] {
    ++asked;
    return allow;
  };
  TMainForm form;
  form.show();
  form.findChild<QAction*>("ExitAction")->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.TCPServer()->Active());
  allow = true;
  form.findChild<QAction*>("ExitAction")->trigger();
  EXPECT_FALSE(form.isVisible());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
