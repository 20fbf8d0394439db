// The main window on Qt's offscreen platform: title by kind, start and stop lines, commands
// and the password in front of them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <vector>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "admin/MessageBoxUnit.h"
#include "frontends/xml/XmlListener.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/DoorlockKind.h"
#include "windows/MainFormUnit.h"

namespace {

using guitest::Child;

// A driver that only counts how often its options window was asked for.
class TOptionsDriver : public TBaseDoorlock {
 public:
  void ShowOptions() override {
    // Counted before the throw, so a failing call counts as well.
    ++OptionsShown;
    if (Fails) throw std::runtime_error("The options could not be shown");
  }
  int OptionsShown = 0;
  bool Fails = false;
};

// Types the entry into the password prompt and presses OK; cancels the prompt if it is still
// open then.
std::function<void(QDialog*)> Answer(const QString& entry) {
  // The entry is captured by value, because the action runs later, when the prompt opens, and the
  // caller's string may be gone by then.
  return [entry](QDialog* prompt) {
    EXPECT_STREQ(prompt->metaObject()->className(), "TCheckPasswordForm");
    Child<QLineEdit>(prompt, "edtPswd")->setText(entry);
    Child<QPushButton>(prompt, "btnOK")->click();
    // A prompt left open after a refused entry would keep its modal loop running, and the command
    // that opened it would never return to the test.
    if (prompt->isVisible()) prompt->reject();
  };
}

// Presses Escape in the dialog.
void Escape(QDialog* dialog) {
  QTest::keyClick(dialog, Qt::Key_Escape);
}

// Each test gets its own installation with the default password and a counting driver in place of
// a real one. Tests build the window themselves, since some change the run or the driver first.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Installation.Load();
    // A free port keeps the listener clear of other programs. It is set before a test builds the
    // window, because the window starts listening as it is constructed.
    Installation.Settings().SetPort(DoorlockKindRow().Port, testsupport::FreePort());
    DoorlockDevice(Installation.Device()).Use(&Driver);
  }
  // A command that opens a modal dialog returns only when that dialog has closed, so the script's
  // actions must be queued before this call.
  void Trigger(TMainForm& form, const char* menuItem) {
    Child<QAction>(&form, menuItem)->trigger();
  }

  guitest::TInstallation Installation;
  TMessageBoxAnswers Boxes;
  TOptionsDriver Driver;
};

TEST_F(MainFormTest, ShowsTheKindsTitleAndStartsAndStopsTheListener) {
  TMainForm form(Installation.Run());
  EXPECT_EQ(form.windowTitle(), QString("VorsaTavik门锁接口"));
  EXPECT_EQ(QApplication::applicationName(), QString("VorsaTavik门锁接口"));
  auto* memo = Child<QPlainTextEdit>(&form, "InfoMemo");
  // The installation's default password is in use: the start line names it.
  const QString started(
      "门锁接口监听服务器已经启动...\n"
      "仍在使用默认管理员密码，请设置新密码：VarnokMFDoorlock --set-password");
  EXPECT_EQ(memo->toPlainText(), started);
  EXPECT_TRUE(form.TCPServer()->Active());
  EXPECT_EQ(form.TCPServer()->Port(), Installation.Settings().Port(DoorlockKindRow().Port));
  // Stopping adds one line below the start lines and leaves those in place.
  form.StopServer();
  EXPECT_EQ(memo->toPlainText(), started + "\n接口监听服务器已经停止。");
}

// Actions, menu entries and tool buttons, by the names operators' scripts use, with their
// pictures drawn (the picture plug-ins are installed).
TEST_F(MainFormTest, CarriesTheMenusToolBarActionsAndPictures) {
  TMainForm form(Installation.Run());
  const struct {
    const char* name;
    const char* text;
    bool picture;
  } actions[] = {{"ExitAction", "退出(&X)", true},
                 {"OptionAction", "选项(&O)...", true},
                 {"ChangePasswordAction", "更改管理员密码(&C)", true},
                 {"AboutAction", "关于(&A)...", true},
                 {"TestAction", "测试(&T)", false}};
  for (const auto& a : actions) {
    auto* action = Child<QAction>(&form, a.name);
    EXPECT_EQ(action->text(), QString(a.text)) << a.name;
    // The flag is compared with whether a picture could be drawn, so a picture that appears on the
    // Test action fails the test just as a lost one on the others does.
    EXPECT_EQ(!action->icon().pixmap(24, 24).isNull(), a.picture) << a.name;
  }
  EXPECT_FALSE(form.windowIcon().pixmap(32, 32).isNull());

  QStringList menus;
  for (QAction* menu : form.menuBar()->actions()) {
    QStringList entries;
    // A separator is listed by its object name alone, as N1 is, and other items as name=text.
    for (QAction* item : menu->menu()->actions())
      entries << item->objectName() + (item->isSeparator() ? "" : "=" + item->text());
    menus << menu->text() + ": " + entries.join(", ");
  }
  EXPECT_EQ(menus, QStringList({"文件(&F): ExitMenuItem=退出(&X)",
                                "工具(&T): OptionMenuItem=选项(&O)..., T1=测试(&T), N1, "
                                "ChangePasswordMenuItem=更改管理员密码(&C)",
                                "帮助(&H): AboutMenuItem=关于(&A)..."}));

  QStringList buttons;
  // The tool buttons are found through their actions, so the list follows the order on the bar,
  // with each separator shown as a bar sign.
  for (QAction* action : Child<QToolBar>(&form, "ToolBar")->actions())
    buttons << (action->isSeparator()
                    ? "|"
                    : Child<QToolBar>(&form, "ToolBar")->widgetForAction(action)->objectName());
  EXPECT_EQ(buttons, QStringList({"OptionButton", "ChangePasswordButton", "|", "HelpButton", "|",
                                  "ExitButton"}));
}

// Exit, the close box and the window system's request all go through the password: refused
// or escaped, the window and the listener stay; given, the window closes.
TEST_F(MainFormTest, EveryCloseRequestAsksForThePassword) {
  TMainForm form(Installation.Run());
  form.show();
  guitest::TModalScript script;
  // The four answers go in order to the Exit menu item, the Exit button, close() and the menu item
  // again. Only the last gives the right password, so the window stays through the first three.
  script.Then(Escape);
  script.Then(Answer("wrong"));
  script.Then(Escape);
  script.Then(Answer("mizdex"));
  Trigger(form, "ExitMenuItem");
  EXPECT_TRUE(form.isVisible());
  Child<QToolButton>(&form, "ExitButton")->click();
  EXPECT_TRUE(form.isVisible());
  form.close();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.TCPServer()->Active());
  Trigger(form, "ExitMenuItem");
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(script.Opened(), QStringList(4, "TCheckPasswordForm"));
  // The box comes from the wrong password; the two escaped prompts show none.
  EXPECT_EQ(Boxes.Take().size(), 1u);
}

TEST_F(MainFormTest, OptionsAndChangePasswordAskForThePasswordFirst) {
  TMainForm form(Installation.Run());
  guitest::TModalScript script;
  // Same letters in the wrong case: the password is case-sensitive, so the driver is not asked for
  // its options.
  script.Then(Answer("MIZDEX"));
  Trigger(form, "OptionMenuItem");
  EXPECT_EQ(Driver.OptionsShown, 0);
  const auto boxes = Boxes.Take();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, QString("密码错误 ！"));

  // Blanks around the entry do not count, so this one is accepted.
  script.Then(Answer(" mizdex "));
  Child<QToolButton>(&form, "OptionButton")->click();
  EXPECT_EQ(Driver.OptionsShown, 1);

  // The first Escape ends the menu command at the prompt. The password then lets the tool button
  // through, and the last Escape closes the change window it opened. With the two prompts above,
  // that makes five dialogs.
  script.Then(Escape);
  script.Then(Answer("mizdex"));
  script.Then(Escape);
  Trigger(form, "ChangePasswordMenuItem");
  Child<QToolButton>(&form, "ChangePasswordButton")->click();
  EXPECT_EQ(script.Opened(),
            QStringList({"TCheckPasswordForm", "TCheckPasswordForm", "TCheckPasswordForm",
                         "TCheckPasswordForm", "TChangePasswordForm"}));
}

TEST_F(MainFormTest, TestAndAboutNeverAskForThePassword) {
  TMainForm form(Installation.Run());
  guitest::TModalScript script;
  // One Escape for each of the three windows. A password prompt would show up by its class name in
  // the list below.
  script.Then(Escape);
  script.Then(Escape);
  script.Then(Escape);
  Trigger(form, "T1");
  Trigger(form, "AboutMenuItem");
  Child<QToolButton>(&form, "HelpButton")->click();
  EXPECT_EQ(script.Opened(), QStringList({"TDoorlockTestForm", "TAboutForm", "TAboutForm"}));
}

// Without a door-lock driver, Test does nothing, and Options nothing after the password.
TEST_F(MainFormTest, WithoutADriverTestAndOptionsShowNothing) {
  // The driver is taken away before the window is built.
  DoorlockDevice(Installation.Device()).Use(nullptr);
  TMainForm form(Installation.Run());
  guitest::TModalScript script;
  // A single answer is queued, for the Options prompt. Had Test opened a dialog, it would have
  // taken this answer first and failed its check of the class name.
  script.Then(Answer("mizdex"));
  Trigger(form, "T1");
  Trigger(form, "OptionMenuItem");
  EXPECT_EQ(script.Opened(), QStringList({"TCheckPasswordForm"}));
  EXPECT_TRUE(Boxes.Take().empty());
}

// With a further encoder, Options and Test ask which encoder, one line each with its port,
// and open that encoder's window; no choice opens none.
TEST_F(MainFormTest, WithSeveralEncodersOptionsAndTestAskWhichOne) {
  const int port = testsupport::FreePort();
  const int further = testsupport::FreePort();
  std::filesystem::create_directory(Installation.Dir().path() / "desk2");
  // The further encoder has its own folder, with a copy of the driver library in it.
  std::filesystem::copy_file(std::filesystem::path(DOORLOCK_BIN_DIR) / "libNewICdll.so",
                             Installation.Dir().path() / "desk2" / "libNewICdll.so");
  Installation.WriteOptionIni("[SysOption]\nDoorlockPortNo=" + std::to_string(port) +
                              "\n[Encoder2]\nPortNo=" + std::to_string(further) +
                              "\nFolder=desk2\n");
  // The options must be written before this, as a load reads them. It also replaces the run from
  // SetUp, and the port and driver set there go with it; hence the port in the options text and
  // the second Use of Driver below.
  Installation.Load();
  Installation.InstallDriver();
  ASSERT_EQ(Installation.Run().Devices().size(), 2u);
  TOptionsDriver second;
  // The counting drivers replace the installed ones, so the counts tell which encoder's options
  // were opened.
  DoorlockDevice(*Installation.Run().Devices()[1].Device).Use(&second);
  DoorlockDevice(Installation.Device()).Use(&Driver);

  TMainForm form(Installation.Run());
  std::vector<QStringList> asked;
  // An index into the lines offered, counted from zero: 1 picks the second encoder.
  int choice = 1;
  // The choice is captured by reference, so changing the variable later changes the answer without
  // setting the callback again.
  form.ChooseDevice = [&](const QStringList& items) {
    asked.push_back(items);
    return choice;
  };
  guitest::TModalScript script;
  script.Then(Answer("mizdex"));
  Trigger(form, "OptionMenuItem");
  EXPECT_EQ(second.OptionsShown, 1);
  EXPECT_EQ(Driver.OptionsShown, 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(
      asked[0],
      QStringList({QString::fromUtf8("编码器 1 (DoorlockOption) 监听端口 ") + QString::number(port),
                   QString::fromUtf8("编码器 2 (Encoder2) 监听端口 ") + QString::number(further)}));

  // A negative index means nothing was chosen. Options still takes its password, Test asks for
  // none, and both counts stay at 1 and 0.
  choice = -1;
  script.Then(Answer("mizdex"));
  Trigger(form, "OptionMenuItem");
  Trigger(form, "T1");
  EXPECT_EQ(second.OptionsShown, 1);
  EXPECT_EQ(Driver.OptionsShown, 0);
  EXPECT_EQ(script.Opened(), QStringList({"TCheckPasswordForm", "TCheckPasswordForm"}));
  EXPECT_TRUE(
      form.InfoMemo()->toPlainText().contains(QString::fromUtf8("编码器 2 (Encoder2) 监听端口 ")));
}

TEST_F(MainFormTest, AnErrorInACommandShowsInTheErrorBoxAndTheWindowStays) {
  // The driver throws from ShowOptions once the password is accepted. The error must end in the
  // box with its own text, not escape through the command and close the window.
  Driver.Fails = true;
  TMainForm form(Installation.Run());
  form.show();
  guitest::TModalScript script;
  script.Then(Answer("mizdex"));
  Trigger(form, "OptionMenuItem");
  EXPECT_TRUE(form.isVisible());
  const auto boxes = Boxes.Take();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, QString("The options could not be shown"));
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
}

}  // namespace

int main(int argc, char** argv) {
  // Set before the application object exists, because Qt picks its platform plug-in while
  // constructing it. The tests then need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // One application serves all the tests: widgets need it, and the dialog script installs its
  // event filter on it.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
