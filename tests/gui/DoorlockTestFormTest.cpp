// The door-lock test window over the simulated encoder and a real Client.db, in a temporary
// installation, with the present moment fixed at 2008-07-15 14:30:20.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <optional>

#include "GuiTestSupport.h"
#include "SqliteRows.h"
#include "admin/MessageBoxUnit.h"
#include "kinds/door/DoorlockTestFormUnit.h"
#include "kinds/door/EncoderLibrary.h"
#include "kinds/door/VarnokMFDoorlockUnit.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "settings/IniFileUnit.h"

namespace {

namespace fs = std::filesystem;
using guitest::Child;
using TRows = std::vector<std::vector<std::string>>;

const char* const kButtons[] = {"OpenPortBtn",  "beepBtn",     "ClosePortBtn",
                                "WriteCardBtn", "ReadCardBtn", "EraseCardBtn"};

class DoorlockTestFormTest : public ::testing::Test {
 protected:
  DoorlockTestFormTest() {
    fs::copy_file(fs::path(DOORLOCK_BIN_DIR) / "Client.db",
                  Installation.Dir().path() / "Client.db");
  }

  // Settings of [DoorlockOption]; the door-lock run starts (the record store connects) and
  // installs its driver over the simulated encoder, which then holds `encoder`.
  void Start(const std::string& doorlockOptions, const std::string& encoder) {
    Installation.WriteOptionIni("[DoorlockOption]\n" + doorlockOptions);
    Installation.Load();
    Installation.InstallDriver();
    Installation.WriteFile("EncoderSim.ini", encoder);
  }
  std::unique_ptr<TDoorlockTestForm> Open() {
    auto form = std::make_unique<TDoorlockTestForm>(DoorlockDevice(Installation.Device()),
                                                    [] { return Now; });
    form->show();
    return form;
  }
  void Click(TDoorlockTestForm& form, const char* button) {
    Child<QPushButton>(&form, button)->click();
    Installation.Settle();
  }
  QLineEdit* Edit(TDoorlockTestForm& form, const char* name) {
    return Child<QLineEdit>(&form, name);
  }
  std::string CardData() const {
    return TIniFile(Installation.Dir().dir() + "EncoderSim.ini").ReadString("Card", "Data", "");
  }
  // Every row of a query on the installation's Client.db, NULL as "NULL".
  TRows Rows(const std::string& sql) const {
    TRows rows;
    for (const testsupport::TRow& row :
         testsupport::SqliteRows(Installation.Dir().dir() + "Client.db", sql)) {
      std::vector<std::string>& texts = rows.emplace_back();
      for (const auto& value : row) texts.push_back(value.value_or("NULL"));
    }
    return rows;
  }
  TRows History() const {
    return Rows(
        "SELECT RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, CheckOutTime,"
        " IsCopy, GuestName, OpratingTime FROM T_IssueCardRecord ORDER BY Id");
  }
  TRows RoomRows() const { return Rows("SELECT RoomNo, LastCheckInTime FROM T_Room"); }

  static inline const TDateTime Now = EncodeDateTime({2008, 7, 15, 14, 30, 20});

  guitest::TInstallation Installation;
  TMessageBoxAnswers Boxes;
};

TEST_F(DoorlockTestFormTest, OpensWithTheTestRoomAndTimesAroundThePresentMoment) {
  Start("", "");
  auto form = Open();
  EXPECT_EQ(form->windowTitle(), QString("测试"));
  const struct {
    const char* name;
    const char* text;
  } edits[] = {{"RoomBuildingCodeTxt", "00"},
               {"RoomFloorCodeTxt", "01"},
               {"RoomNoTxt", "01"},
               {"CheckInDateTimeTxt", "2008-07-15 13:30:20"},
               {"CheckOutDateTimeTxt", "2008-07-17 14:30:20"},
               {"CardNoTxt", ""}};
  for (const auto& e : edits) EXPECT_EQ(Edit(*form, e.name)->text(), QString(e.text)) << e.name;
  const struct {
    const char* name;
    const char* text;
  } captions[] = {{"OpenPortBtn", "打开串口"},  {"beepBtn", "Beep"},
                  {"ClosePortBtn", "关闭串口"}, {"WriteCardBtn", "写卡"},
                  {"ReadCardBtn", "读卡"},      {"EraseCardBtn", "销卡"}};
  for (const auto& c : captions)
    EXPECT_EQ(Child<QPushButton>(form.get(), c.name)->text(), QString(c.text)) << c.name;
  const struct {
    const char* name;
    const char* text;
  } labels[] = {{"Label2", "楼号:"},      {"Label3", "楼层:"}, {"Label4", "房号:"},
                {"Label7", "起始时间："}, {"Label8", "到"},    {"Label1", "卡号"}};
  for (const auto& l : labels)
    EXPECT_EQ(Child<QLabel>(form.get(), l.name)->text(), QString(l.text)) << l.name;
  auto* copy = Child<QCheckBox>(form.get(), "IsCopyCheckBox");
  EXPECT_EQ(copy->text(), QString("复制"));
  EXPECT_FALSE(copy->isChecked());
}

// The card carries the room and the two edits' times unshifted (the delays do not apply);
// the history row has no registration and the guest "Test"; the card number box is left.
TEST_F(DoorlockTestFormTest, WritesTheInitialRoomWithTheEditsTimesAndRecordsIt) {
  Start("SaveDoorlockRecord=1\nDelayMinutes=15\nDelayMinutes2=30\n",
        "[Card]\nPresent=1\nNumber=1A2B3C4D\n");
  auto form = Open();
  Click(*form, "WriteCardBtn");
  EXPECT_TRUE(Boxes.Take().empty());
  EXPECT_EQ(CardData(), "T0|R00-01-01|S0|D0807151330|O0807171430|L1");
  EXPECT_EQ(History(),
            TRows({{"", "439041101", "000101", "1", "2008-07-15 13:30:20", "2008-07-15 13:30:20",
                    "2008-07-17 14:30:20", "0", "Test", "2008-07-15 14:30:20"}}));
  EXPECT_TRUE(RoomRows().empty());
  EXPECT_TRUE(Edit(*form, "CardNoTxt")->text().isEmpty());
}

TEST_F(DoorlockTestFormTest, ATimeThatIsNoCardTimeStopsTheWriteBeforeAnything) {
  Start("SaveDoorlockRecord=1\nUseNativeDoorlockDb=1\n", "[Card]\nPresent=1\n");
  const struct {
    const char* edit;
    const char* text;
    const char* message;  // %1: the text
  } cases[] = {
      {"CheckInDateTimeTxt", "abc", "'%1' is not a valid date and time"},
      {"CheckOutDateTimeTxt", "2008-13-01 10:00:00", "'%1' is not a valid date and time"},
      // A card writes two-digit years.
      {"CheckOutDateTimeTxt", "2100-01-01 10:00:00",
       "'%1' is outside the card's years 2000 to 2099"},
      {"CheckInDateTimeTxt", "1999-12-31 10:00:00",
       "'%1' is outside the card's years 2000 to 2099"},
  };
  for (const auto& c : cases) {
    auto reopened = Open();
    Child<QCheckBox>(reopened.get(), "IsCopyCheckBox")->setChecked(true);
    Edit(*reopened, c.edit)->setText(c.text);
    Click(*reopened, "WriteCardBtn");
    const auto boxes = Boxes.Take();
    ASSERT_EQ(boxes.size(), 1u) << c.edit;
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].Text, QString(c.message).arg(c.text));
    EXPECT_TRUE(reopened->isVisible());
    EXPECT_TRUE(Child<QPushButton>(reopened.get(), "WriteCardBtn")->isEnabled());
  }
  EXPECT_EQ(CardData(), "");
  EXPECT_TRUE(History().empty());
  EXPECT_TRUE(RoomRows().empty());
}

TEST_F(DoorlockTestFormTest, AFailedWriteWithTheHistoryOnRecordsCardZero) {
  Start("SaveDoorlockRecord=1\n", "[Card]\nPresent=0\n");
  auto form = Open();
  Click(*form, "WriteCardBtn");
  const TRows history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0][0], "");
  EXPECT_EQ(history[0][1], "0");
  EXPECT_EQ(history[0][8], "Test");
}

// With the record store in use, the start time is the present moment less DelayMinutes; a copy
// card for a room with no stored time stores one before the encoder is called (and keeps it
// when the write fails), a new card stores its start time once written.
TEST_F(DoorlockTestFormTest, TheStoredStartTimesFollowTheIssueRules) {
  Start("UseNativeDoorlockDb=1\nDelayMinutes=15\n", "[Card]\nPresent=0\n");
  auto form = Open();
  Child<QCheckBox>(form.get(), "IsCopyCheckBox")->setChecked(true);
  Click(*form, "WriteCardBtn");
  EXPECT_EQ(RoomRows(), TRows({{"000101", "2008-07-15 14:15:20"}}));
  EXPECT_EQ(CardData(), "");

  Installation.WriteFile("EncoderSim.ini", "[Card]\nPresent=1\n");
  Edit(*form, "RoomNoTxt")->setText("02");
  Child<QCheckBox>(form.get(), "IsCopyCheckBox")->setChecked(false);
  Click(*form, "WriteCardBtn");
  EXPECT_EQ(CardData(), "T0|R00-01-02|S0|D0807151415|O0807171430|L1");
  EXPECT_EQ(RoomRows(),
            TRows({{"000101", "2008-07-15 14:15:20"}, {"000102", "2008-07-15 14:15:20"}}));
  EXPECT_TRUE(Boxes.Take().empty());
}

// A read shows the card number, 0 when no card lies on the encoder or its number is no
// hexadecimal text (a failed read, the log says why); no error box.
TEST_F(DoorlockTestFormTest, AReadShowsTheNumberOrZero) {
  Start("", "");
  auto form = Open();
  const struct {
    const char* encoder;
    const char* shown;
    const char* error;
  } cases[] = {
      {"[Card]\nPresent=1\nNumber=1A2B3C4D\nData=x\n", "439041101", nullptr},
      {"[Card]\nPresent=0\n", "0", nullptr},
      {"[Card]\nPresent=1\nNumber=FFFFFFFFFFFFFFFF\nData=x\n", "18446744073709551615", nullptr},
      {"[Card]\nPresent=1\nNumber=XYZ\nData=x\n", "0", nullptr},
  };
  for (const auto& c : cases) {
    Installation.WriteFile("EncoderSim.ini", c.encoder);
    Click(*form, "ReadCardBtn");
    EXPECT_EQ(Edit(*form, "CardNoTxt")->text(), QString(c.shown)) << c.encoder;
    const auto boxes = Boxes.Take();
    ASSERT_EQ(boxes.size(), c.error ? 1u : 0u) << c.encoder;
    if (c.error) {
      EXPECT_EQ(boxes[0].Text, QString(c.error));
    }
  }
}

// An operation queued behind a busy worker (a slow encoder, queued requests): the window stays
// responsive with every operation button disabled, and takes the outcome when it comes.
TEST_F(DoorlockTestFormTest, AnOperationWaitsBehindTheWorkerWithTheButtonsDisabled) {
  Start("", "[Card]\nPresent=1\nNumber=FF\n");
  auto form = Open();
  guitest::TWorkerGate gate(Installation.Worker());
  Child<QPushButton>(form.get(), "ReadCardBtn")->click();
  for (const char* name : kButtons)
    EXPECT_FALSE(Child<QPushButton>(form.get(), name)->isEnabled()) << name;
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->grab().isNull());
  EXPECT_TRUE(Edit(*form, "CardNoTxt")->text().isEmpty());
  gate.Release();
  Installation.Settle();
  for (const char* name : kButtons)
    EXPECT_TRUE(Child<QPushButton>(form.get(), name)->isEnabled()) << name;
  EXPECT_EQ(Edit(*form, "CardNoTxt")->text(), QString("255"));
}

// The port, buzzer and erase buttons reach the encoder.
TEST_F(DoorlockTestFormTest, PortBeepAndEraseButtonsReachTheEncoder) {
  Start("", "[Card]\nPresent=1\nData=T0|R00-01-01\n");
  auto form = Open();
  const TIniFile sim(Installation.Dir().dir() + "EncoderSim.ini");
  Click(*form, "OpenPortBtn");
  EXPECT_EQ(sim.ReadString("Port", "IsOpen", ""), "1");
  Click(*form, "beepBtn");
  EXPECT_EQ(sim.ReadString("Counters", "Beeps", ""), "1");
  Click(*form, "EraseCardBtn");
  EXPECT_EQ(CardData(), "");
  Click(*form, "ClosePortBtn");
  EXPECT_EQ(sim.ReadString("Port", "IsOpen", ""), "0");
  EXPECT_TRUE(Boxes.Take().empty());
}

}  // namespace
