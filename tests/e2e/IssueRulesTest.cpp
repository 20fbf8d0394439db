// Card issue rules with the embedded record store, through the real program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramFixture.h"
#include "SilentServer.h"
#include "kinds/door/store/SqliteSchema.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// "2026-12-16 23:48:51" as the card's start field "D2612162348".
std::string StartField(const std::string& storedTime) {
  if (storedTime.size() < 16) return "unreadable stored time: " + storedTime;
  return "D" + storedTime.substr(2, 2) + storedTime.substr(5, 2) + storedTime.substr(8, 2) +
         storedTime.substr(11, 2) + storedTime.substr(14, 2);
}

TEST(IssueRules, CopyCardCarriesTheStartOfTheNewCard) {
  ProgramFixture program;
  program.WriteOptionIni("UseNativeDoorlockDb=1\nSaveDoorlockRecord=1\n");
  ASSERT_TRUE(program.Start());

  Client newCard(program.Port());
  newCard.Send(IssueCardRequest());
  EXPECT_EQ(newCard.Read(), Answer(kIssueCardOk));
  const std::string newData = program.EncoderSimValue("Card", "Data");

  // Another check-in in the copy's request: the copy still takes the new card's start.
  Client copyCard(program.Port());
  IssueFields copy;
  copy.checkInDate = "2009-06-02";
  copy.checkInTime = "15:00:00";
  copy.checkOutDate = "2009-06-04";
  copy.isCopy = "1";
  copyCard.Send(IssueCardRequest(copy));
  EXPECT_EQ(copyCard.Read(), Answer(kIssueCardOk));
  const std::string copyData = program.EncoderSimValue("Card", "Data");

  EXPECT_EQ(CardField(newData, 'D'), CardField(copyData, 'D'));
  EXPECT_NE(CardField(newData, 'D'), "D0805011400") << "a new card starts now, not at check-in";
  EXPECT_EQ(CardField(newData, 'O'), "O0805031200");
  EXPECT_EQ(CardField(copyData, 'O'), "O0906041200");
  ASSERT_EQ(program.Stop(), 0) << program.Output();

  const auto rooms = program.DbRows("select RoomNo, LastCheckInTime from T_Room");
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms[0][0], "000101");
  EXPECT_EQ(StartField(rooms[0][1]), CardField(newData, 'D'));
  EXPECT_THAT(program.DbRows("select RegisterId, CardNo, RoomNo, CardType, IsCopy, "
                             "LastCheckInTime = (select LastCheckInTime from T_Room) "
                             "from T_IssueCardRecord order by Id"),
              ElementsAre(ElementsAre("REG-1", "439041101", "000101", "1", "0", "1"),
                          ElementsAre("REG-1", "439041101", "000101", "1", "1", "1")));
}

// A Client.db of an older version (its history without the encoder's number) is upgraded in
// place at start: its rows stay, a copy card still takes the room's stored start, and new
// rows say which encoder wrote them.
TEST(IssueRules, AnOlderRecordStoreIsUpgradedInPlaceAndKeepsItsRows) {
  ProgramFixture program;
  program.RemoveFile("Client.db");
  CreateSqliteDatabase(
      (program.Dir() / "Client.db").string(),
      "CREATE TABLE T_Room (RoomNo TEXT NOT NULL PRIMARY KEY, LastCheckInTime TEXT);"
      "CREATE TABLE T_IssueCardRecord (Id INTEGER PRIMARY KEY, RegisterId TEXT, CardNo TEXT,"
      " RoomNo TEXT, CardType INTEGER, LastCheckInTime TEXT, CheckInTime TEXT,"
      " CheckOutTime TEXT, IsCopy INTEGER CHECK (IsCopy IN (0, 1)), GuestName TEXT,"
      " OpratingTime TEXT);"
      "INSERT INTO T_Room VALUES ('000101', '2024-01-01 10:00:00');"
      "INSERT INTO T_IssueCardRecord (RegisterId, CardNo, RoomNo, CardType, IsCopy)"
      " VALUES ('OLD', '7', '000101', 1, 0);");
  program.WriteOptionIni("UseNativeDoorlockDb=1\nSaveDoorlockRecord=1\n");
  ASSERT_TRUE(program.Start());
  IssueFields copy;
  copy.isCopy = "1";
  EXPECT_EQ(Serve(program.Port(), IssueCardRequest(copy)).reply, Answer(kIssueCardOk));
  EXPECT_EQ(CardField(program.EncoderSimValue("Card", "Data"), 'D'), "D2401011000");
  ASSERT_EQ(program.Stop(), 0) << program.Output();
  EXPECT_THAT(program.LogLines(), Contains(HasSubstr("记录库已升级")));
  EXPECT_THAT(program.DbRows("select RegisterId, CardNo, EncoderNo from T_IssueCardRecord "
                             "order by Id"),
              ElementsAre(ElementsAre("OLD", "7", "1"), ElementsAre("REG-1", "439041101", "1")));
}

TEST(IssueRules, WithoutClientDbTheErrorIsLoggedAndCardsAreStillIssued) {
  ProgramFixture program;
  program.RemoveFile("Client.db");
  program.WriteOptionIni("UseNativeDoorlockDb=1\nSaveDoorlockRecord=1\n");
  ASSERT_TRUE(program.Start());

  Client client(program.Port());
  client.Send(IssueCardRequest());
  EXPECT_EQ(client.Read(), Answer(kIssueCardOk));
  EXPECT_EQ(program.Stop(), 0) << program.Output();

  const std::string database = (program.Dir() / "Client.db").string();
  EXPECT_THAT(program.LogLines(), Contains(HasSubstr(database)));
  EXPECT_FALSE(std::filesystem::exists(database)) << "the program never creates the store";
}

// A PostgreSQL store that takes the connection and never answers: the listener starts all the
// same, a copy card whose start time can't be read is answered as failed at once, a new card is
// written with its start time kept for the store, on the disk over the end of the run, and the
// service journal hears of the failure once.
TEST(IssueRules, AStoreThatNeverAnswersHoldsUpNeitherTheStartNorTheAnswers) {
  testsupport::SilentServer database;
  ProgramFixture program;
  program.WriteOptionIni(
      "UseNativeDoorlockDb=1\nSaveDoorlockRecord=1\n[Database]\nConnection=host=" +
      std::string("127.0.0.1 port=") + std::to_string(database.Port()) + " dbname=doorlock\n");
  ASSERT_TRUE(program.Start()) << program.Output();

  IssueFields copy;
  copy.isCopy = "1";
  EXPECT_EQ(Serve(program.Port(), IssueCardRequest(copy)).reply,
            Answer("<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode>"
                   "<ResultMessage>发卡失败</ResultMessage><CardNo>0</CardNo></DoorResponse>"));
  EXPECT_EQ(program.EncoderSimValue("Card", "Data"), "") << "no card was written";
  EXPECT_EQ(Serve(program.Port(), IssueCardRequest()).reply, Answer(kIssueCardOk));
  ASSERT_EQ(program.Stop(), 0) << program.Output();

  const std::string journal = testsupport::ReadFile(program.Dir() / "Client.pending");
  EXPECT_THAT(journal, HasSubstr("\troom\t000101\t"));
  EXPECT_THAT(journal, HasSubstr("\thistory\tREG-1\t0\t000101\t"));
  EXPECT_THAT(journal, HasSubstr("\thistory\tREG-1\t439041101\t000101\t"));
  const std::string stderrText = program.Stderr();
  EXPECT_THAT(stderrText, HasSubstr("record store failing"));
  EXPECT_EQ(stderrText.find("record store"), stderrText.rfind("record store")) << stderrText;
}

}  // namespace
}  // namespace e2e
