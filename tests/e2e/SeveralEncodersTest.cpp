// One program driving several encoders: [Encoder2], [Encoder3] ... each listen on a port of
// their own and drive the encoder library in their own folder, with one record store and one
// log for all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "RecordStoreTestSupport.h"
#include "SqliteRows.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// An installation with further encoders, encoder i (from 2) in the folder "desk<i>" with a
// copy of the simulated encoder library and a state file of its own.
class Encoders {
 public:
  explicit Encoders(int count) {
    ports.push_back(program.Port());
    for (int i = 2; i <= count; ++i) {
      const fs::path folder = program.Dir() / ("desk" + std::to_string(i));
      fs::create_directory(folder);
      fs::copy_file(program.Dir() / "libNewICdll.so", folder / "libNewICdll.so");
      ports.push_back(testsupport::FreePort());
      program.AlsoListensOn(ports.back());
      sections += "[Encoder" + std::to_string(i) + "]\nPortNo=" + std::to_string(ports.back()) +
                  "\nFolder=desk" + std::to_string(i) + "\n";
    }
  }

  // Option.ini with the encoders' sections after the given [DoorlockOption] lines and any
  // further sections.
  void WriteOptions(const std::string& doorlockOptionLines = "") {
    program.WriteOptionIni(doorlockOptionLines + sections);
  }
  // Encoder i's state file (1: the installation's own).
  fs::path Sim(int i) const {
    return (i == 1 ? program.Dir() : program.Dir() / ("desk" + std::to_string(i))) /
           "EncoderSim.ini";
  }
  void WriteSim(int i, const std::string& text) const { testsupport::WriteFile(Sim(i), text); }
  std::string SimValue(int i, const std::string& section, const std::string& key) const {
    return testsupport::IniValue(testsupport::ReadFile(Sim(i)), section, key).value_or("");
  }
  int Port(int i) const { return ports[static_cast<std::size_t>(i - 1)]; }

  ProgramFixture program;
  std::vector<int> ports;
  std::string sections;
};

std::string ReadCardAnswer(const std::string& cardNo) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
         "<ResultMessage>读卡成功</ResultMessage><CardNo>" +
         cardNo + "</CardNo></DoorResponse>";
}

TEST(SeveralEncoders, EachPortReachesItsOwnEncoder) {
  Encoders encoders(3);
  encoders.WriteOptions();
  const char* numbers[] = {"1A2B3C4D", "2", "3"};
  for (int i = 1; i <= 3; ++i)
    encoders.WriteSim(i, std::string("[Card]\nPresent=1\nNumber=") + numbers[i - 1] + "\n");
  ASSERT_TRUE(encoders.program.Start());
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(encoders.SimValue(i, "Port", "IsOpen"), "1") << i;
  // The line is written as the port opens: a connection may come before it is read.
  EXPECT_TRUE(encoders.program.WaitForStdout("编码器 3 (Encoder3) 监听端口 " +
                                             std::to_string(encoders.Port(3))))
      << encoders.program.Output();

  const char* cardNos[] = {"439041101", "2", "3"};
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Serve(encoders.Port(i), ReadCardRequest()).reply,
              Answer(ReadCardAnswer(cardNos[i - 1])));
  }

  // A card issued at encoder 2 is on encoder 2 alone, and its log lines say whose they are.
  EXPECT_EQ(Serve(encoders.Port(2), IssueCardRequest()).reply,
            Answer("<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
                   "<ResultMessage>发卡成功</ResultMessage><CardNo>2</CardNo></DoorResponse>"));
  EXPECT_FALSE(encoders.SimValue(2, "Card", "Data").empty());
  EXPECT_TRUE(encoders.SimValue(1, "Card", "Data").empty());
  EXPECT_TRUE(encoders.SimValue(3, "Card", "Data").empty());
  const auto lines = encoders.program.LogLines();
  EXPECT_THAT(lines, Contains("[Encoder2] 房间(01)发卡成功"));
  EXPECT_THAT(lines, Contains("[Encoder2] 完成一次操作"));
  EXPECT_THAT(lines, Contains("完成一次操作"));

  EXPECT_EQ(encoders.program.Stop(SIGTERM), 0) << encoders.program.Output();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(encoders.SimValue(i, "Port", "IsOpen"), "0") << i;
}

// While encoder 1 takes 5 s for a card, encoder 2 answers: the first request is still on its
// encoder (its last log line not written) when the second is answered.
TEST(SeveralEncoders, ASlowCardOnOneEncoderHoldsUpNoOther) {
  Encoders encoders(2);
  encoders.WriteOptions();
  encoders.WriteSim(1, "[Timing]\nDelayMs=5000\n");
  ASSERT_TRUE(encoders.program.Start());
  const auto slow = encoders.program.IssueWhileTheEncoderWaits();
  ASSERT_NE(slow, nullptr);
  EXPECT_EQ(Serve(encoders.Port(2), ReadCardRequest()).reply, Answer(kReadCardOk));
  EXPECT_THAT(encoders.program.LogLines(), Not(Contains("完成一次操作")));
  EXPECT_EQ(slow->Read(), Answer(kIssueCardOk));
  EXPECT_EQ(encoders.program.Stop(SIGTERM), 0) << encoders.program.Output();
}

// With the record store in use, a copy card at encoder 2 for a room whose new card encoder 1
// is still writing waits for it and carries its start, not the start of the stay before.
TEST(SeveralEncoders, ACopyWaitsForTheNewCardOfItsRoomUnderWayAtAnotherEncoder) {
  Encoders encoders(2);
  encoders.WriteOptions("UseNativeDoorlockDb=1\nSaveDoorlockRecord=1\n");
  encoders.WriteSim(1, "[Timing]\nDelayMs=3000\n");
  testsupport::SqliteExec((encoders.program.Dir() / "Client.db").string(),
                          "insert into T_Room values ('000101', '2008-04-30 10:00:00')");
  ASSERT_TRUE(encoders.program.Start());
  const auto newCard = encoders.program.IssueWhileTheEncoderWaits();
  ASSERT_NE(newCard, nullptr);
  IssueFields copy;
  copy.isCopy = "1";
  EXPECT_EQ(Serve(encoders.Port(2), IssueCardRequest(copy)).reply, Answer(kIssueCardOk));
  EXPECT_EQ(newCard->Read(), Answer(kIssueCardOk));
  EXPECT_EQ(encoders.program.Stop(SIGTERM), 0) << encoders.program.Output();

  const std::string newStart = CardField(encoders.SimValue(1, "Card", "Data"), 'D');
  EXPECT_NE(newStart, "D0804301000") << "a new card starts now";
  EXPECT_EQ(CardField(encoders.SimValue(2, "Card", "Data"), 'D'), newStart);
  EXPECT_THAT(encoders.program.LogLines(),
              Contains("[Encoder2] 房间000101正在其他编码器发卡，等待其完成"));
  EXPECT_THAT(encoders.program.DbRows("select IsCopy, LastCheckInTime = (select LastCheckInTime "
                                      "from T_Room) from T_IssueCardRecord order by Id"),
              testing::ElementsAre(testing::ElementsAre("0", "1"), testing::ElementsAre("1", "1")));
}

// A room's cards take its turn in the order they arrive, across the encoders: encoder 1 writing
// room 02's card, the new card for room 01 queued behind it, a copy for room 01 sent to the
// free encoder 2 waits for the new card and carries its start, not the stay before's.
TEST(SeveralEncoders, ACopyWaitsForTheNewCardOfItsRoomQueuedAtABusyEncoder) {
  Encoders encoders(2);
  encoders.WriteOptions("UseNativeDoorlockDb=1\nSaveDoorlockRecord=1\n");
  encoders.WriteSim(1, "[Timing]\nDelayMs=2000\n");
  testsupport::SqliteExec((encoders.program.Dir() / "Client.db").string(),
                          "insert into T_Room values ('000101', '2008-04-30 10:00:00')");
  ASSERT_TRUE(encoders.program.Start());
  IssueFields otherRoom;
  otherRoom.room = "02";
  Client other(encoders.Port(1));
  other.Send(IssueCardRequest(otherRoom));
  ASSERT_TRUE(encoders.program.WaitForLogLine("执行操作->"));
  Client newCard(encoders.Port(1));
  newCard.Send(IssueCardRequest());
  ASSERT_TRUE(newCard.WaitUntilRead());
  IssueFields copy;
  copy.isCopy = "1";
  EXPECT_EQ(Serve(encoders.Port(2), IssueCardRequest(copy)).reply, Answer(kIssueCardOk));
  EXPECT_EQ(other.Read(), Answer(kIssueCardOk));
  EXPECT_EQ(newCard.Read(), Answer(kIssueCardOk));
  EXPECT_EQ(encoders.program.Stop(SIGTERM), 0) << encoders.program.Output();

  EXPECT_EQ(CardField(encoders.SimValue(2, "Card", "Data"), 'D'),
            CardField(encoders.SimValue(1, "Card", "Data"), 'D'));
  EXPECT_THAT(encoders.program.DbRows("select IsCopy, LastCheckInTime = (select LastCheckInTime "
                                      "from T_Room where RoomNo = '000101') from "
                                      "T_IssueCardRecord where RoomNo = '000101' order by Id"),
              testing::ElementsAre(testing::ElementsAre("0", "1"), testing::ElementsAre("1", "1")));
}

TEST(SeveralEncoders, AStopWithCardsOnTwoEncodersAnswersBothAndEndsInOrder) {
  Encoders encoders(2);
  encoders.WriteOptions();
  encoders.WriteSim(1, "[Timing]\nDelayMs=2000\n");
  encoders.WriteSim(2, "[Timing]\nDelayMs=2000\n");
  ASSERT_TRUE(encoders.program.Start());
  Client first(encoders.Port(1));
  first.Send(IssueCardRequest());
  Client second(encoders.Port(2));
  second.Send(IssueCardRequest());
  ASSERT_TRUE(encoders.program.WaitForLogLine("[Encoder2] 执行操作->"));
  ASSERT_TRUE(encoders.program.WaitForLogLine("执行操作->"));

  EXPECT_EQ(encoders.program.Stop(SIGTERM), 0) << encoders.program.Output();
  EXPECT_EQ(first.Read(), Answer(kIssueCardOk));
  EXPECT_EQ(second.Read(), Answer(kIssueCardOk));
  EXPECT_THAT(encoders.program.Stdout(), HasSubstr(kStopLine));
  EXPECT_EQ(encoders.SimValue(2, "Port", "IsOpen"), "0");
}

// With the record store in use, a copy card at encoder 2 carries the start time of the new
// card issued at encoder 1, in the embedded store and in a shared PostgreSQL one.
class SeveralEncodersStore : public ::testing::TestWithParam<std::string> {};

TEST_P(SeveralEncodersStore, ACopyAtOneEncoderCarriesTheStartIssuedAtAnother) {
  Encoders encoders(2);
  std::string store;
  std::unique_ptr<storetest::TStoreEngine> engine;
  if (GetParam() == "PostgreSQL") {
    engine = storetest::MakeEngine("PostgreSQL");
    if (!engine) GTEST_SKIP() << "DOORLOCK_TEST_PG names no PostgreSQL server";
    store = "[Database]\nConnection=" + engine->Conninfo() + "\n";
  }
  encoders.WriteOptions("UseNativeDoorlockDb=1\nSaveDoorlockRecord=1\n" + store);
  ASSERT_TRUE(encoders.program.Start());

  EXPECT_EQ(Serve(encoders.Port(1), IssueCardRequest()).reply, Answer(kIssueCardOk));
  IssueFields copy;
  copy.checkInDate = "2009-06-02";
  copy.checkOutDate = "2009-06-04";
  copy.isCopy = "1";
  EXPECT_EQ(Serve(encoders.Port(2), IssueCardRequest(copy)).reply, Answer(kIssueCardOk));
  EXPECT_EQ(encoders.program.Stop(SIGTERM), 0) << encoders.program.Output();

  const std::string newCard = encoders.SimValue(1, "Card", "Data");
  const std::string copyCard = encoders.SimValue(2, "Card", "Data");
  EXPECT_NE(CardField(newCard, 'D'), "D0805011400") << "a new card starts now";
  EXPECT_EQ(CardField(copyCard, 'D'), CardField(newCard, 'D'));
  EXPECT_EQ(CardField(copyCard, 'O'), "O0906041200");

  // Each history row says which encoder wrote the card.
  const std::string history = "select EncoderNo from T_IssueCardRecord order by Id";
  std::vector<std::string> writers;
  if (engine) {
    for (const auto& row : engine->Rows(history)) writers.push_back(row[0].value_or("NULL"));
  } else {
    for (const auto& row : encoders.program.DbRows(history)) writers.push_back(row[0]);
  }
  EXPECT_EQ(writers, (std::vector<std::string>{"1", "2"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, SeveralEncodersStore, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return info.param; });

TEST(SeveralEncoders, BadSettingsEndTheStartNamingTheSection) {
  const int first = testsupport::FreePort();
  const int taken = testsupport::FreePort();
  const struct {
    std::string sections;
    std::string error;
  } cases[] = {
      {"[Encoder2]\nPortNo=" + std::to_string(first) + "\nFolder=desk\n",
       "Option.ini [Encoder2] PortNo=" + std::to_string(first) +
           ": the port of [SysOption] DoorlockPortNo too"},
      {"[Encoder2]\nPortNo=" + std::to_string(taken) +
           "\nFolder=desk\n[Encoder3]\nPortNo=" + std::to_string(taken) + "\nFolder=desk3\n",
       "Option.ini [Encoder3] PortNo=" + std::to_string(taken) + ": the port of [Encoder2] too"},
      {"[Encoder2]\nPortNo=70000\nFolder=desk\n",
       "Option.ini [Encoder2] PortNo=70000: not a port number (1 to 65535)"},
      {"[Encoder2]\nFolder=desk\n", "Option.ini [Encoder2] PortNo: missing"},
      {"[Encoder2]\nPortNo=" + std::to_string(taken) + "\nFolder=nowhere\n",
       "Option.ini [Encoder2] Folder=nowhere: no such folder"},
      {"[Encoder2]\nPortNo=" + std::to_string(taken) + "\nFolder=empty\n",
       "Option.ini [Encoder2]: "},
      {"[Encoder2]\nPortNo=" + std::to_string(taken) + "\nFolder=.\n",
       "Option.ini [Encoder2] Folder=.: the installation folder"},
      {"[Encoder 2]\nPortNo=" + std::to_string(taken) + "\nFolder=desk\n",
       "Option.ini [Encoder 2]: no encoder's section"},
      {"[Encoder2]\nPortNo=" + std::to_string(taken) + "\nFolder=simulators\n",
       "Option.ini [Encoder2] Folder=simulators: inside simulators/, which the program ships"},
      {"[Encoder1]\nPortNo=" + std::to_string(taken) + "\n",
       "Option.ini [Encoder1]: the first encoder is set in [SysOption] DoorlockPortNo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sections);
    ProgramFixture program;
    program.SetPort(first);
    for (const char* folder : {"desk", "desk3", "empty", "simulators"})
      fs::create_directory(program.Dir() / folder);
    for (const char* folder : {"desk", "desk3"})
      fs::copy_file(program.Dir() / "libNewICdll.so", program.Dir() / folder / "libNewICdll.so");
    program.WriteOptionIni(c.sections);
    program.Launch();
    EXPECT_EQ(program.WaitForExit(), 1) << program.Output();
    EXPECT_THAT(program.Stderr(), HasSubstr(c.error));
    EXPECT_THAT(program.LogText(), HasSubstr(c.error));
  }
}

}  // namespace
}  // namespace e2e
