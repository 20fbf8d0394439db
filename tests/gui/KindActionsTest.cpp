// The main window's Test and Options commands in the hand-tag, member-card and police kinds.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "admin/MessageBoxUnit.h"
#include "kinds/hand/HandKind.h"
#include "kinds/member/MemberKind.h"
#include "kinds/police/PoliceKind.h"
#include "run/KindRows.h"
#include "windows/MainFormUnit.h"

namespace {

using guitest::Child;

// Drivers that count how often their options window was asked for.
struct TOptionsCount {
  int Shown = 0;
};
struct THand : TBaseHand, TOptionsCount {
  void ShowOptions() override { ++Shown; }
};
struct TMember : TBaseMember, TOptionsCount {
  void ShowOptions() override { ++Shown; }
};
// A police driver with a guest to report, or none.
class TPolice : public TBasePolice, public TOptionsCount {
 public:
  void ShowOptions() override { ++Shown; }
  const TGuest* GetGuest() override { return HasGuest ? &Guest : nullptr; }
  bool HasGuest = true;
  TGuest Guest{
      "0101",   "2024-05-01 14:00:00", "99", "110", "a&b", "CHN", "1", "9", "156", "110000",
      "<1 Rd>", "1980-01-01"};
};

// Types the administrator password into the prompt and presses OK.
void GivePassword(QDialog* prompt) {
  Child<QLineEdit>(prompt, "edtPswd")->setText("mizdex");
  Child<QPushButton>(prompt, "btnOK")->click();
}
void Escape(QDialog* dialog) {
  QTest::keyClick(dialog, Qt::Key_Escape);
}

class KindActionsTest : public ::testing::Test {
 protected:
  // Starts the run of the kind on a free port, its device over the test's driver for the kind
  // (none when `withDriver` is false).
  void Start(int32_t kind, bool withDriver = true) {
    const TKindRow& row = *KindRow(kind);
    Installation.Load(row);
    Installation.Settings().SetPort(row.Port, testsupport::FreePort());
    TDevice& device = Installation.Device();
    if (!withDriver) return;
    if (&row == &HandKindRow()) HandDevice(device).Use(&Hand);
    if (&row == &MemberKindRow()) MemberDevice(device).Use(&Member);
    if (&row == &PoliceKindRow()) PoliceDevice(device).Use(&Police);
  }
  void Trigger(TMainForm& form, const char* menuItem) {
    Child<QAction>(&form, menuItem)->trigger();
    Installation.Settle();
  }

  guitest::TInstallation Installation;
  TMessageBoxAnswers Boxes;
  THand Hand;
  TMember Member;
  TPolice Police;
};

// Test opens the kind's test window without a password; Options asks for it, then the
// driver's own options window.
TEST_F(KindActionsTest, TestWindowsAndOptionsByKind) {
  const struct {
    int32_t kind;
    const char* title;
    const char* testWindow;  // nullptr: a message box instead
    const TOptionsCount* driver;
  } cases[] = {
      {4, "VorsaTavik手牌接口", "THandTestForm", &Hand},
      {3, "VorsaTavik会员卡接口", "TMemberTestForm", &Member},
      {2, "VorsaTavik公安接口", nullptr, &Police},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Start(c.kind);
    TMainForm form(Installation.Run());
    EXPECT_EQ(form.windowTitle(), QString(c.title));
    guitest::TModalScript script;
    if (c.testWindow != nullptr) script.Then(Escape);
    script.Then(GivePassword);
    Trigger(form, "T1");
    Trigger(form, "OptionMenuItem");
    QStringList opened = {"TCheckPasswordForm"};
    if (c.testWindow != nullptr) opened.prepend(c.testWindow);
    EXPECT_EQ(script.Opened(), opened);
    EXPECT_EQ(c.driver->Shown, 1);
    EXPECT_EQ(Boxes.Take().size(), c.testWindow != nullptr ? 0u : 1u);
  }
}

// The police Test command shows the guest document, without the response wrapper, in a plain
// message box; nothing without a guest; the error box for a GenderID that is no number.
TEST_F(KindActionsTest, PoliceTestShowsTheCurrentGuest) {
  Start(2);
  TMainForm form(Installation.Run());
  Trigger(form, "T1");
  auto boxes = Boxes.Take();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, QMessageBox::NoIcon);
  EXPECT_EQ(boxes[0].Text,
            QString("<Guest><RoomNo>0101</RoomNo><EnterTime>2024-05-01 14:00:00</EnterTime>"
                    "<IdCardTypeID>11</IdCardTypeID><IdCardNo>110</IdCardNo><Name>a&amp;b</Name>"
                    "<Nationality>CHN</Nationality><GenderID>1</GenderID><SalutationID>2"
                    "</SalutationID><CountryCode>156</CountryCode><ProvinceCode>110000"
                    "</ProvinceCode><Address>&lt;1 Rd&gt;</Address><Birthday>1980-01-01"
                    "</Birthday></Guest>"));

  Police.HasGuest = false;
  Trigger(form, "T1");
  EXPECT_TRUE(Boxes.Take().empty());

  Police.HasGuest = true;
  Police.Guest.GenderID = "";
  Trigger(form, "T1");
  boxes = Boxes.Take();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
}

// Without the kind's driver Test does nothing, and Options nothing after the password.
TEST_F(KindActionsTest, WithoutADriverTestAndOptionsShowNothing) {
  for (int32_t kind : {2, 3, 4}) {
    SCOPED_TRACE(kind);
    Start(kind, /*withDriver=*/false);
    TMainForm form(Installation.Run());
    guitest::TModalScript script;
    script.Then(GivePassword);
    Trigger(form, "T1");
    Trigger(form, "OptionMenuItem");
    EXPECT_EQ(script.Opened(), QStringList({"TCheckPasswordForm"}));
    EXPECT_TRUE(Boxes.Take().empty());
  }
}

}  // namespace
