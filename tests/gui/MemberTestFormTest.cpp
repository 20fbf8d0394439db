// The member-card test window over the simulated member-card library, in a temporary
// installation.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "GuiTestSupport.h"
#include "kinds/member/MemberKind.h"
#include "kinds/member/MemberTestFormUnit.h"

namespace {

using guitest::Child;

// Drives the member-card test window through its child widgets, found by object name, and judges
// it by what the simulated library records. The constructor prepares the installation and driver,
// then builds and shows the window. A test presets the library through MemberSim.ini with Sim,
// presses buttons with Click, and reads the same file back with Value.
class MemberTestFormTest : public ::testing::Test {
 protected:
  MemberTestFormTest() {
    Installation.Load(MemberKindRow());
    Installation.InstallDriver();
    // The window is built only here because it needs the installation's device; the optional holds
    // its place until then.
    Form.emplace(MemberDevice(Installation.Device()));
    Form->show();
  }

  void Sim(const std::string& text) const { Installation.WriteFile("MemberSim.ini", text); }
  std::string Value(const std::string& section, const std::string& key) const {
    return Installation.IniValue("MemberSim.ini", section, key);
  }
  // Settle runs before Click returns, so the checks that follow see the finished state.
  void Click(const char* button) {
    Child<QPushButton>(&*Form, button)->click();
    Installation.Settle();
  }
  QLineEdit* Edit(const char* name) { return Child<QLineEdit>(&*Form, name); }
  QComboBox* Channel() { return Child<QComboBox>(&*Form, "ChannelCmb"); }

  guitest::TInstallation Installation;
  // Declared after Installation, so the window is destroyed before the device it works on.
  std::optional<TMemberTestForm> Form;
};

TEST_F(MemberTestFormTest, StartsWithTheHotelCardChosen) {
  EXPECT_EQ(Form->windowTitle(), "测试");
  ASSERT_EQ(Channel()->count(), 2);
  EXPECT_EQ(Channel()->itemText(0), "酒店会员卡");
  EXPECT_EQ(Channel()->itemText(1), "Vorsa联盟卡");
  EXPECT_EQ(Channel()->currentText(), "酒店会员卡");
  EXPECT_TRUE(Channel()->isEditable());
  EXPECT_EQ(Edit("CardNoEdit")->text(), "");
  EXPECT_EQ(Edit("PasswordEdit")->text(), "");
}

// The list's text decides the card family: -1 only for exactly "酒店会员卡".
TEST_F(MemberTestFormTest, ReadAndWriteTakeTheFamilyFromTheListText) {
  const struct {
    const char* text;
    const char* channel;
  } cases[] = {{"酒店会员卡", "-1"}, {"Vorsa联盟卡", "11"}, {"酒店会员卡 ", "11"}, {"", "11"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Changes the text but not the selected index, so a window that went by the index would fail
    // here.
    Channel()->setEditText(QString::fromUtf8(c.text));
    Click("ReadCardBtn");
    EXPECT_EQ(Value("Last", "ReadFlag"), "0");
    EXPECT_EQ(Value("Last", "ReadChannel"), c.channel);
    // Set after the read, since a read overwrites this box.
    Edit("CardNoEdit")->setText("9001");
    Click("WriteCardBtn");
    EXPECT_EQ(Value("Last", "WriteCardNo"), "9001");
    EXPECT_EQ(
        Value("Last", "WriteText2") + Value("Last", "WriteText3") + Value("Last", "WriteText4"),
        "");
    EXPECT_EQ(Value("Last", "WriteChannel"), c.channel);
  }
}

// A read shows the number and password that came back, whatever the result.
TEST_F(MemberTestFormTest, ReadShowsNumberAndPassword) {
  Sim("[Card]\nCardNo=7001\nPassword=pw\n");
  Click("ReadCardBtn");
  EXPECT_EQ(Edit("CardNoEdit")->text(), "7001");
  EXPECT_EQ(Edit("PasswordEdit")->text(), "pw");
  // With a failing result both boxes are emptied; 7001 and pw from the read before must not stay.
  Sim("[Result]\nReadMemberCard=1\n");
  Click("ReadCardBtn");
  EXPECT_EQ(Edit("CardNoEdit")->text(), "");
  EXPECT_EQ(Edit("PasswordEdit")->text(), "");
}

TEST_F(MemberTestFormTest, PrintAndPortButtons) {
  Click("PrintCardBtn");
  // Number and text are fixed: the number box is still empty here.
  EXPECT_EQ(Value("Last", "PrintCardNo"), "88888888");
  // The doubled backslashes mean the recorded value holds a backslash and a letter, not real line
  // breaks.
  EXPECT_EQ(Value("Last", "PrintText"), "\\r\\n当前消费:100\\r\\n卡内余额:300");
  Click("OpenPortBtn");
  EXPECT_EQ(Value("Port", "IsOpen"), "1");
  Click("beepBtn");
  EXPECT_EQ(Value("Counters", "Beeps"), "1");
  Click("ClosePortBtn");
  EXPECT_EQ(Value("Port", "IsOpen"), "0");
}

}  // namespace
