// The lock options window over Option.ini in a temporary installation.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "GuiTestSupport.h"
#include "admin/MessageBoxUnit.h"
#include "kinds/door/OptionFormUnit.h"
#include "settings/IniFileUnit.h"

namespace {

using guitest::Child;

// Checks the lock options window in three places: its widgets, the Option.ini it writes, and the
// options held in memory. A test loads the settings first, builds a window over those options and
// the device worker, changes or just confirms the widgets, and lets the installation settle before
// it looks at the results. Message boxes are caught in Boxes rather than shown to a user, so their
// text and number can be checked too.
class OptionFormTest : public ::testing::Test {
 protected:
  // Opens the file anew on each call, so it sees what was really saved. The odd default tells a
  // missing key from one written with an empty value, which the COM9 case needs.
  std::string Written(const std::string& key) const {
    return TIniFile(Installation.SettingsFile()).ReadString("DoorlockOption", key, "<absent>");
  }

  guitest::TInstallation Installation;
  TMessageBoxAnswers Boxes;
};

TEST_F(OptionFormTest, CarriesThePortListTheSwitchAndTheButtons) {
  Installation.Load();
  TOptionForm form(Installation.Options(), &Installation.Worker());
  EXPECT_EQ(form.windowTitle(), QString("Dremla门锁接口配置"));
  // Equal limits mean that the window can't be resized.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(Child<QLabel>(&form, "Label2")->text(), QString("端    口："));
  auto* ports = Child<QComboBox>(&form, "PortNameCmb");
  EXPECT_FALSE(ports->isEditable());
  QStringList items;
  for (int i = 0; i < ports->count(); ++i) items << ports->itemText(i);
  EXPECT_EQ(items, QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"}));
  EXPECT_EQ(Child<QCheckBox>(&form, "chkLoss")->text(), QString("是否挂失"));
  EXPECT_EQ(Child<QPushButton>(&form, "OKBtn")->text(), QString("确定"));
  EXPECT_TRUE(Child<QPushButton>(&form, "OKBtn")->isDefault());
  EXPECT_EQ(Child<QPushButton>(&form, "CancelBtn")->text(), QString("取消"));
  // Keyboard order: port list, OK, Cancel, check box.
  EXPECT_EQ(guitest::TabOrder(ports, 4),
            QStringList({"PortNameCmb", "OKBtn", "CancelBtn", "chkLoss"}));
}

// What the window shows for a file, and what OK writes back without any change by the user.
TEST_F(OptionFormTest, ShowsTheFilesValuesAndOkWritesBothKeys) {
  // An absent file or an unreadable Loss gives the defaults, COM1 and true. Any port in the list
  // is matched without regard to case and written in the list's spelling: com3 selects index 2 and
  // is saved as COM3. COM9 isn't in the list, so nothing is selected (-1) and OK writes an empty
  // name.
  const struct {
    const char* lines;
    int index;
    bool loss;
    const char* portWritten;
  } cases[] = {
      {"", 0, true, "COM1"},
      {"Loss=0\n", 0, false, "COM1"},
      {"Loss=2\n", 0, true, "COM1"},
      {"Loss=abc\n", 0, true, "COM1"},
      {"PortName=com3\n", 2, true, "COM3"},
      {"PortName=COM9\nLoss=0\n", -1, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // The empty case stands for no file at all, not for an empty section.
    if (*c.lines != '\0')
      Installation.WriteOptionIni(std::string("[DoorlockOption]\n") + c.lines);
    else
      std::filesystem::remove(Installation.SettingsFile());
    // Loaded again on each pass; otherwise the options saved by the previous case would still be
    // in memory.
    Installation.Load();
    TOptionForm form(Installation.Options(), &Installation.Worker());
    form.show();
    EXPECT_EQ(Child<QComboBox>(&form, "PortNameCmb")->currentIndex(), c.index);
    EXPECT_EQ(Child<QCheckBox>(&form, "chkLoss")->isChecked(), c.loss);

    Child<QPushButton>(&form, "OKBtn")->click();
    Installation.Settle();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Written("PortName"), c.portWritten);
    // The check box has only two states, so Loss=2 comes back as 1.
    EXPECT_EQ(Written("Loss"), c.loss ? "1" : "0");
    EXPECT_EQ(Installation.Options().PortName, c.portWritten);
    // Taken on each pass, so that one case's box isn't counted in the next.
    const auto boxes = Boxes.Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QString("请重新启动程序,以启用设置的参数！"));
    EXPECT_EQ(boxes[0].Caption, QString("提示"));
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Information);
  }
}

// Makes the same change twice, to COM5 and no loss reporting: Cancel must leave the file and the
// memory alone, OK must save both values.
TEST_F(OptionFormTest, ChangedValuesAreSavedOnlyByOk) {
  Installation.WriteOptionIni("[DoorlockOption]\nPortName=COM2\nLoss=1\n");
  Installation.Load();
  // The whole text is kept, so even a rewrite with equal values but another layout would show.
  const std::string before = Installation.OptionIniText();
  {
    TOptionForm form(Installation.Options(), &Installation.Worker());
    form.show();
    // The index counts from 0, so 4 is COM5.
    Child<QComboBox>(&form, "PortNameCmb")->setCurrentIndex(4);
    Child<QCheckBox>(&form, "chkLoss")->setChecked(false);
    Child<QPushButton>(&form, "CancelBtn")->click();
    Installation.Settle();
    EXPECT_EQ(form.result(), QDialog::Rejected);
  }
  EXPECT_EQ(Installation.OptionIniText(), before);
  EXPECT_EQ(Installation.Options().PortName, "COM2");
  EXPECT_TRUE(Installation.Options().Loss);
  EXPECT_TRUE(Boxes.Take().empty());

  TOptionForm form(Installation.Options(), &Installation.Worker());
  form.show();
  Child<QComboBox>(&form, "PortNameCmb")->setCurrentIndex(4);
  Child<QCheckBox>(&form, "chkLoss")->setChecked(false);
  Child<QPushButton>(&form, "OKBtn")->click();
  Installation.Settle();
  EXPECT_EQ(Written("PortName"), "COM5");
  EXPECT_EQ(Written("Loss"), "0");
  EXPECT_FALSE(Installation.Options().Loss);
}

// The save waits behind the device worker's queue (the driver reads the switch there): the
// window stays responsive with its buttons disabled and can't be closed until it is done.
TEST_F(OptionFormTest, WaitsForTheDeviceWorkerWithItsButtonsDisabled) {
  Installation.Load();
  TOptionForm form(Installation.Options(), &Installation.Worker());
  form.show();
  Child<QCheckBox>(&form, "chkLoss")->setChecked(false);
  // Holds the worker, so the save queued by the click can't run yet. It has to be taken before the
  // click. If OK waited for the save in place, the click would never return, as the gate opens
  // only further down.
  guitest::TWorkerGate gate(Installation.Worker());
  Child<QPushButton>(&form, "OKBtn")->click();
  EXPECT_FALSE(Child<QPushButton>(&form, "OKBtn")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(&form, "CancelBtn")->isEnabled());
  // Called directly because a click on the disabled Cancel button would do nothing.
  form.reject();
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.grab().isNull());
  // The memory still has the old value: the change is made in the worker's turn, not at the click.
  EXPECT_TRUE(Installation.Options().Loss);
  gate.Release();
  Installation.Settle();
  EXPECT_FALSE(Installation.Options().Loss);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Boxes.Take().size(), 1u);
}

// The settings file can't be written: the error shows instead of the restart message, the
// window closes all the same, and the options keep the new values in memory.
TEST_F(OptionFormTest, AnUnwritableFileShowsTheErrorAndClosesTheWindow) {
  // The directory "gone" is not created, so the file can't be either. Loading from this path still
  // works and gives the defaults.
  const std::string file = Installation.Dir().dir() + "gone/Option.ini";
  Installation.Load(file);
  TOptionForm form(Installation.Options(), &Installation.Worker());
  form.show();
  Child<QComboBox>(&form, "PortNameCmb")->setCurrentIndex(1);
  Child<QPushButton>(&form, "OKBtn")->click();
  Installation.Settle();
  EXPECT_FALSE(form.isVisible());
  const auto boxes = Boxes.Take();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, QString::fromStdString("Unable to write to " + file));
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(Installation.Options().PortName, "COM2");
}

}  // namespace
