// Card issue rules with the embedded record store, through the real program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramFixture.h"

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

}  // namespace
}  // namespace e2e
