// The hand-tag test window over the simulated hand-tag library, in a temporary installation,
// with the present moment fixed at 2008-07-15 14:30:20.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "GuiTestSupport.h"
#include "kinds/hand/HandKind.h"
#include "kinds/hand/HandTestFormUnit.h"

namespace {

using guitest::Child;

const TDateTime Now = EncodeDateTime({2008, 7, 15, 14, 30, 20, 0});

// The window is built over the simulated library, so the driver is installed before the form is
// made. Each test starts with the form open and no HandSim.ini written by the fixture.
class HandTestFormTest : public ::testing::Test {
 protected:
  HandTestFormTest() {
    Installation.Load(HandKindRow());
    Installation.InstallDriver();
    Form.emplace(HandDevice(Installation.Device()), [] { return Now; });
    Form->show();
  }

  void Sim(const std::string& text) const { Installation.WriteFile("HandSim.ini", text); }
  std::string Value(const std::string& section, const std::string& key) const {
    return Installation.IniValue("HandSim.ini", section, key);
  }
  // Settles after the click, so the outcome is already in the window when this returns. It must
  // not be used while a gate holds the worker, as the wait would never end.
  void Click(const char* button) {
    Child<QPushButton>(&*Form, button)->click();
    Installation.Settle();
  }
  QString Text(const char* edit) { return Child<QLineEdit>(&*Form, edit)->text(); }

  guitest::TInstallation Installation;
  // Declared after Installation and so destroyed before it, while the device it was built on still
  // exists.
  std::optional<THandTestForm> Form;
};

TEST_F(HandTestFormTest, ShowsTheLayoutOfTheDoorlockTestWindow) {
  EXPECT_EQ(Form->windowTitle(), "测试");
  EXPECT_EQ(Text("RoomBuildingCodeTxt"), "00");
  EXPECT_EQ(Text("RoomFloorCodeTxt"), "01");
  EXPECT_EQ(Text("RoomNoTxt"), "01");
  // One hour before the fixed moment; the end below is two days after it.
  EXPECT_EQ(Text("CheckInDateTimeTxt"), "2008-07-15 13:30:20");
  EXPECT_EQ(Text("CheckOutDateTimeTxt"), "2008-07-17 14:30:20");
  EXPECT_EQ(Text("HandNoTxt"), "");
  const struct {
    const char* name;
    const char* caption;
  } buttons[] = {{"OpenPortBtn", "打开串口"},  {"beepBtn", "Beep"},
                 {"ClosePortBtn", "关闭串口"}, {"ReadCardBtn", "读卡"},
                 {"WriteCardBtn", "写卡"},     {"EraseCardBtn", "销卡"}};
  for (const auto& button : buttons)
    EXPECT_EQ(Child<QPushButton>(&*Form, button.name)->text(), button.caption) << button.name;
}

// The read shows the number that came back, whatever the result; write and erase show
// nothing and read none of the edits.
TEST_F(HandTestFormTest, ButtonsDriveTheEncoder) {
  Click("OpenPortBtn");
  EXPECT_EQ(Value("Port", "IsOpen"), "1");
  Click("beepBtn");
  EXPECT_EQ(Value("Counters", "Beeps"), "1");
  Click("ClosePortBtn");
  EXPECT_EQ(Value("Port", "IsOpen"), "0");

  Sim("[Hand]\nNumber=0777\n");
  Click("ReadCardBtn");
  EXPECT_EQ(Text("HandNoTxt"), "0777");
  Sim("[Hand]\nFailedNumber=F9\n[Result]\nReadHand=1\n");
  Click("ReadCardBtn");
  EXPECT_EQ(Text("HandNoTxt"), "F9");
  // The file is written anew without FailedNumber, so this failed read brings back no number and
  // the F9 shown before is cleared.
  Sim("[Result]\nReadHand=1\n");
  Click("ReadCardBtn");
  EXPECT_EQ(Text("HandNoTxt"), "");

  // A marker: an operation that touched the box would replace it.
  Child<QLineEdit>(&*Form, "HandNoTxt")->setText("typed");
  for (const char* button : {"WriteCardBtn", "EraseCardBtn"}) {
    Click(button);
    EXPECT_EQ(Text("HandNoTxt"), "typed");
  }
  // The loop ends with the erase, so that is the last operation noted.
  EXPECT_EQ(Value("Last", "Operation"), "EraseHand");
}

// While an operation waits behind the worker, the buttons are disabled.
TEST_F(HandTestFormTest, ButtonsWaitWhileTheWorkerIsBusy) {
  // The gate is queued before the click, so the read has to wait behind it.
  guitest::TWorkerGate gate(Installation.Worker());
  Child<QPushButton>(&*Form, "ReadCardBtn")->click();
  for (const char* button : {"OpenPortBtn", "ReadCardBtn", "EraseCardBtn"})
    EXPECT_FALSE(Child<QPushButton>(&*Form, button)->isEnabled()) << button;
  gate.Release();
  Installation.Settle();
  EXPECT_TRUE(Child<QPushButton>(&*Form, "ReadCardBtn")->isEnabled());
  // This test writes no HandSim.ini, so 0123 is what the simulator gives unprompted.
  EXPECT_EQ(Text("HandNoTxt"), "0123");
}

}  // namespace
