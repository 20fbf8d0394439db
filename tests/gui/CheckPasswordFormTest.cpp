// The administrator password prompt, over a settings file in a temporary installation.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "GuiTestSupport.h"
#include "admin/CheckPasswordFormUnit.h"
#include "admin/MessageBoxUnit.h"

namespace {

using guitest::Child;

// Runs the administrator password prompt as its callers do, through CheckAdminPassword, and checks
// the answer it returns. That call holds the thread until the prompt closes, so the typing and
// clicking are queued beforehand as steps of a modal script. Prompt does this for a list of
// entries, and WrongPasswordBoxes then counts the refusals collected in Boxes. Only the test of
// the opening state builds the form directly.
class CheckPasswordFormTest : public ::testing::Test {
 protected:
  // Runs the prompt, types each entry in turn and presses OK after each, then cancels if the
  // prompt is still open; the prompt's result.
  bool Prompt(const std::vector<QString>& entries) {
    guitest::TModalScript script;
    // The step must be queued before the call below, which does not return while the prompt is
    // open.
    script.Then([&](QDialog* dialog) {
      auto* edit = Child<QLineEdit>(dialog, "edtPswd");
      for (const QString& entry : entries) {
        // An accepted entry has closed the prompt, so any entries after it are not typed.
        if (!dialog->isVisible()) break;
        edit->setText(entry);
        QTest::mouseClick(Child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        // Still open after OK means that the entry was refused; the user can then correct the text
        // in place.
        if (dialog->isVisible()) {
          EXPECT_EQ(edit->text(), entry) << "the typed text stays";
          EXPECT_EQ(dialog->focusWidget(), edit);
        }
      }
      // Without this a prompt whose entries were all refused would stay open and
      // CheckAdminPassword would not return.
      if (dialog->isVisible()) Child<QPushButton>(dialog, "btnCancel")->click();
    });
    return CheckAdminPassword(Installation.Settings(), nullptr);
  }
  // How many "wrong password" boxes were shown; any other box fails the test.
  int WrongPasswordBoxes() {
    // Take empties the collection, so a second call counts only the boxes shown since the first.
    int count = 0;
    for (const auto& box : Boxes.Take()) {
      EXPECT_EQ(box.Text, QString("密码错误 ！"));
      EXPECT_EQ(box.Caption, QString("提示"));
      EXPECT_EQ(box.Icon, QMessageBox::Critical);
      ++count;
    }
    return count;
  }

  guitest::TInstallation Installation;
  TMessageBoxAnswers Boxes;
};

TEST_F(CheckPasswordFormTest, OpensEmptyWithStarsAndTheFocusInThePasswordBox) {
  Installation.Load();
  TCheckPasswordForm form(Installation.Settings(), nullptr);
  form.show();
  EXPECT_EQ(form.windowTitle(), QString("请输入管理员密码"));
  EXPECT_EQ(form.size(), QSize(306, 140));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  auto* edit = Child<QLineEdit>(&form, "edtPswd");
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  // The style gives the mask character as a character code, hence the comparison with '*'.
  EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), '*');
  EXPECT_EQ(form.focusWidget(), edit);
  EXPECT_EQ(Child<QLabel>(&form, "Label1")->text(), QString("密码："));
  EXPECT_FALSE(Child<QLabel>(&form, "Image1")->pixmap().isNull());
  auto* ok = Child<QPushButton>(&form, "btnOK");
  EXPECT_EQ(ok->text(), QString("确定"));
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(Child<QPushButton>(&form, "btnCancel")->text(), QString("取消"));
}

// The installation's default password, with the entries trimmed and compared case for case.
TEST_F(CheckPasswordFormTest, TheDefaultPasswordIsTrimmedButItsLetterCaseCounts) {
  Installation.Load();
  const struct {
    QString entry;
    bool accepted;
  } cases[] = {{"mizdex", true},   {"  mizdex \t", true}, {"MIZDEX", false},
               {"Mizdex ", false}, {"", false},           {"mizde x", false}};
  // Each case gets a prompt of its own. A refused entry gives one box and then the cancel, so
  // false; a blank inside the entry is not trimmed away and makes it wrong.
  for (const auto& c : cases) {
    EXPECT_EQ(Prompt({c.entry}), c.accepted) << c.entry.toStdString();
    EXPECT_EQ(WrongPasswordBoxes(), c.accepted ? 0 : 1) << c.entry.toStdString();
  }
}

TEST_F(CheckPasswordFormTest, ThreeWrongEntriesKeepThePromptOpenAndAFourthRightOneClosesIt) {
  Installation.Load();
  // The fourth entry still counts, so three refusals do not lock the prompt; it adds no box, which
  // leaves three.
  EXPECT_TRUE(Prompt({"one", "two", "three", "mizdex"}));
  EXPECT_EQ(WrongPasswordBoxes(), 3);
}

// The right password typed in each time: only Enter (the default button) accepts it.
TEST_F(CheckPasswordFormTest, EnterAcceptsWhileEscapeAndTheCloseBoxRefuse) {
  Installation.Load();
  // Each step serves one prompt, in the order queued: the first call below gets Enter, the second
  // Escape, the third the close.
  guitest::TModalScript script;
  script.Then([](QDialog* dialog) {
    auto* edit = Child<QLineEdit>(dialog, "edtPswd");
    QTest::keyClicks(edit, "mizdex");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  script.Then([](QDialog* dialog) {
    Child<QLineEdit>(dialog, "edtPswd")->setText("mizdex");
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  script.Then([](QDialog* dialog) {
    Child<QLineEdit>(dialog, "edtPswd")->setText("mizdex");
    dialog->close();
  });
  EXPECT_TRUE(CheckAdminPassword(Installation.Settings(), nullptr));
  EXPECT_FALSE(CheckAdminPassword(Installation.Settings(), nullptr));
  EXPECT_FALSE(CheckAdminPassword(Installation.Settings(), nullptr));
  // No box at all: Escape and closing leave without judging the text.
  EXPECT_EQ(WrongPasswordBoxes(), 0);
}

TEST_F(CheckPasswordFormTest, AClearPasswordInTheFileIsAcceptedAsItStands) {
  Installation.WriteOptionIni("[SysOption]\nPassword=Front Desk\n");
  Installation.Load();
  EXPECT_TRUE(Prompt({" Front Desk "}));
  // The first entry fails on letter case. The second is the default password, which no longer
  // opens the prompt once the file sets another. Each refusal shows a box, hence two.
  EXPECT_FALSE(Prompt({"front desk", "mizdex"}));
  EXPECT_EQ(WrongPasswordBoxes(), 2);
}

}  // namespace
