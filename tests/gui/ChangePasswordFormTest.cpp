// The dialog that sets a new administrator password, over a settings file in a temporary
// installation.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "GuiTestSupport.h"
#include "admin/AdminPassword.h"
#include "admin/ChangePasswordFormUnit.h"
#include "admin/MessageBoxUnit.h"
#include "settings/IniFileUnit.h"
#include "settings/PasswordHash.h"

namespace {

using guitest::Child;

// Drives the dialog for a new administrator password from typed text to the stored value. Submit
// shows it, fills both boxes and presses OK, then hands it back so a test can see its result and
// whether it is still open. The outcome is checked in the message boxes collected by Boxes, in the
// settings file read again from disk, and in the loaded settings through AdminPasswordMatches.
// Each test loads Installation before it builds a dialog, because the dialog works on those
// settings.
class ChangePasswordFormTest : public ::testing::Test {
 protected:
  // The dialog, shown, with the two entries typed in and OK pressed.
  std::unique_ptr<TChangePasswordForm> Submit(const QString& entry, const QString& confirmation) {
    auto form = std::make_unique<TChangePasswordForm>(Installation.Settings(), nullptr);
    form->show();
    Child<QLineEdit>(form.get(), "edtPswd")->setText(entry);
    Child<QLineEdit>(form.get(), "edtConfirmPswd")->setText(confirmation);
    // click() returns only after the dialog has handled the press, so result, visibility and boxes
    // can be read as soon as Submit returns.
    Child<QPushButton>(form.get(), "btnOK")->click();
    return form;
  }
  // Opens the file anew on each call, so it gives what was really written and not what the
  // settings hold in memory; a missing password reads as an empty string.
  std::string StoredPassword() const {
    return TIniFile(Installation.SettingsFile()).ReadString("SysOption", "Password", "");
  }

  guitest::TInstallation Installation;
  // Collects the message boxes shown. Take hands over those since the last call, so each pass of a
  // loop can expect exactly one.
  TMessageBoxAnswers Boxes;
};

TEST_F(ChangePasswordFormTest, OpensWithBothBoxesEmptyAndTheFirstFocused) {
  Installation.Load();
  TChangePasswordForm form(Installation.Settings(), nullptr);
  form.show();
  EXPECT_EQ(form.windowTitle(), QString("更改管理员密码"));
  EXPECT_EQ(form.size(), QSize(346, 163));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(Child<QLabel>(&form, "Label1")->text(), QString("新密码："));
  EXPECT_EQ(Child<QLabel>(&form, "Label2")->text(), QString("新密码确认："));
  for (const char* name : {"edtPswd", "edtConfirmPswd"}) {
    auto* edit = Child<QLineEdit>(&form, name);
    EXPECT_TRUE(edit->text().isEmpty()) << name;
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << name;
  }
  // focusWidget() names the child that holds the focus within this form, even when the window
  // itself is not the active one.
  EXPECT_EQ(form.focusWidget(), Child<QLineEdit>(&form, "edtPswd"));
  EXPECT_EQ(guitest::TabOrder(Child<QLineEdit>(&form, "edtPswd"), 4),
            QStringList({"edtPswd", "edtConfirmPswd", "btnOK", "btnCancel"}));
  EXPECT_TRUE(Child<QPushButton>(&form, "btnOK")->isDefault());
}

// A clear password written by hand is replaced by the hash of the new, trimmed one; both the
// trimmed text and the text with its blanks open the prompt afterwards.
TEST_F(ChangePasswordFormTest, StoresTheTrimmedNewPasswordAsAHash) {
  Installation.WriteOptionIni("[SysOption]\nPassword=Front Desk\nScanPortNo=1234\n");
  Installation.Load();
  ASSERT_TRUE(AdminPasswordMatches(Installation.Settings(), "Front Desk"));
  // The two entries differ only in their outer blanks: both trim to "new pass", so they count as
  // equal.
  auto form = Submit("  new pass\t", " new pass ");
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_FALSE(form->isVisible());
  const auto boxes = Boxes.Take();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, QString("管理员密码更改成功！"));
  EXPECT_EQ(boxes[0].Caption, QString("提示"));
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Information);

  const std::string stored = StoredPassword();
  EXPECT_TRUE(IsPasswordHash(stored)) << stored;
  EXPECT_TRUE(PasswordMatches(stored, "new pass"));
  EXPECT_EQ(Installation.OptionIniText().find("Front Desk"), std::string::npos);
  // Saving the password must leave the other keys of the file as they were.
  EXPECT_NE(Installation.OptionIniText().find("ScanPortNo=1234"), std::string::npos);
  for (const char* entry : {"new pass", "  new pass  "})
    EXPECT_TRUE(AdminPasswordMatches(Installation.Settings(), entry));
  // No reload happens in between: the settings in memory must already have dropped the old
  // password.
  EXPECT_FALSE(AdminPasswordMatches(Installation.Settings(), "Front Desk"));
  EXPECT_FALSE(AdminPasswordMatches(Installation.Settings(), "New Pass"));
}

TEST_F(ChangePasswordFormTest, AnEmptyNewPasswordIsAcceptedAndMatchesAnEmptyEntry) {
  Installation.Load();
  // Three blanks trim to nothing and so equal the empty confirmation.
  auto form = Submit("   ", "");
  EXPECT_EQ(form->result(), QDialog::Accepted);
  // Even an empty password is stored as a hash, which keeps it apart from a file that has no
  // password at all.
  EXPECT_TRUE(IsPasswordHash(StoredPassword()));
  EXPECT_TRUE(AdminPasswordMatches(Installation.Settings(), " "));
  EXPECT_FALSE(AdminPasswordMatches(Installation.Settings(), "mizdex"));
}

TEST_F(ChangePasswordFormTest, DifferentEntriesChangeNothingAndKeepTheDialogOpen) {
  Installation.WriteOptionIni("[SysOption]\nPassword=Front Desk\n");
  Installation.Load();
  // The whole text is kept, so the comparison at the end also shows that a refused change does not
  // turn the clear password into a hash.
  const std::string before = Installation.OptionIniText();
  // One pair differs in a letter, one only in letter case, and one has no confirmation.
  for (const auto& [entry, confirmation] :
       std::vector<std::pair<QString, QString>>{{"abc", "abd"}, {"abc", "ABC"}, {"abc", ""}}) {
    auto form = Submit(entry, confirmation);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Child<QLineEdit>(form.get(), "edtPswd")->text(), entry);
    EXPECT_EQ(Child<QLineEdit>(form.get(), "edtConfirmPswd")->text(), confirmation);
    const auto boxes = Boxes.Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QString("您两次输入的密码不一致，请重新输入！"));
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
    // Cancel closes this pass's dialog, after the checks that needed it open.
    Child<QPushButton>(form.get(), "btnCancel")->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
  }
  EXPECT_EQ(Installation.OptionIniText(), before);
  EXPECT_TRUE(AdminPasswordMatches(Installation.Settings(), "Front Desk"));
}

// The settings file lies in a folder that does not exist, so it can't be written (even by
// root): the error shows, no success follows, the dialog stays, and the new password is in
// effect in memory only.
TEST_F(ChangePasswordFormTest, AnUnwritableSettingsFileShowsTheErrorAndKeepsTheDialogOpen) {
  const std::string file = Installation.Dir().dir() + "gone/Option.ini";
  // Loading from the missing file must itself work; only the later write is meant to fail. The
  // error box quotes this same path.
  Installation.Load(file);
  auto form = Submit("new pass", "new pass");
  EXPECT_TRUE(form->isVisible());
  const auto boxes = Boxes.Take();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, QString::fromStdString("Unable to write to " + file));
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(AdminPasswordMatches(Installation.Settings(), "new pass"));
}

}  // namespace
