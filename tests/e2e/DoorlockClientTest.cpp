// The PMS test client against the real program: requests built from options, documents sent
// as they stand, the printed answer and the exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandRun.h"
#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::TCommandResult;

using TArgs = std::vector<std::string>;

// The printed form of kReadCardOk, one "name: value" line per element. An empty element leaves its
// name and colon with no blank after it, as RequestID shows.
constexpr const char* kReadOkFields =
    "RequestID:\nResultCode: 200\nResultMessage: 读卡成功\nCardNo: 439041101\n";

class DoorlockClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // Record keeping is on because the issue test reads its row back from T_IssueCardRecord.
    program.WriteOptionIni("SaveDoorlockRecord=1\n");
    // A fatal failure in SetUp makes the framework skip the test body, so no test talks to a
    // program that didn't start.
    ASSERT_TRUE(program.Start());
  }

  // `input` becomes the client's standard input, which matters for "send -"; the other calls leave
  // it empty.
  TCommandResult Client(const TArgs& args, const std::string& input = {}) {
    return program.RunClient(args, input);
  }

  ProgramFixture program;
};

TEST_F(DoorlockClient, IssueCarriesEveryFieldToTheServer) {
  const TCommandResult run =
      Client({"issue", "--room", "00-01-01", "--in", "2026-12-17 14:00", "--out",
              "2026-12-19 12:00", "--guest", "张三", "--register-id", "R1", "--copy"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "RequestID:\nResultCode: 200\nResultMessage: 发卡成功\nCardNo: 439041101\n");
  // The row shows the conversions on the way: room 00-01-01 is stored as 000101, the times gain
  // seconds, and --copy becomes 1.
  EXPECT_THAT(program.DbRows("SELECT RegisterId, RoomNo, CheckInTime, CheckOutTime, IsCopy, "
                             "GuestName FROM T_IssueCardRecord"),
              ElementsAre(ElementsAre("R1", "000101", "2026-12-17 14:00:00", "2026-12-19 12:00:00",
                                      "1", "张三")));
  // The card keeps the room's dashes, unlike the database row, and packs the start as yyMMddHHmm:
  // 2026-12-17 14:00 gives D2612171400.
  const std::string data = program.EncoderSimValue("Card", "Data");
  EXPECT_EQ(CardField(data, 'R'), "R00-01-01");
  EXPECT_EQ(CardField(data, 'D'), "D2612171400");
}

// ResultCode 200 gives exit status 0 and 500 gives 1. A failed operation is still an answer, so
// its fields are printed to standard output all the same.
TEST_F(DoorlockClient, PrintsTheAnswerAndExitsByItsResult) {
  const struct {
    const char* name;
    TArgs args;
    std::string encoder;  // EncoderSim.ini for this call
    int status;
    std::string out;
  } cases[] = {
      {"read", {"read"}, "", 0, kReadOkFields},
      {"read, raw", {"read", "--raw"}, "", 0, std::string(kReadCardOk) + "\n"},
      {"erase",
       {"erase"},
       "",
       0,
       "RequestID:\nResultCode: 200\nResultMessage: 注销卡成功 \nCardNo: 0\n"},
      {"failed read",
       {"read"},
       "[Result]\nReadData=1\n",
       1,
       "RequestID:\nResultCode: 500\nResultMessage: 读卡失败\nCardNo: 0\n"},
      {"failed issue",
       {"issue", "--room", "00-01-02", "--in", "2026-12-17 14:00", "--out", "2026-12-18 12:00"},
       "[Card]\nPresent=0\n",
       1,
       "RequestID:\nResultCode: 500\nResultMessage: 发卡失败\nCardNo: 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before each call, also where the text is empty, so that every case states its own
    // encoder settings.
    program.WriteEncoderSim(c.encoder);
    const TCommandResult run = Client(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(DoorlockClient, SendsADocumentAsItStands) {
  // The root's name, the capitals in TYPE and the blank and tab around ReadCard differ from the
  // usual request, yet it is served as a read.
  testsupport::WriteFile(program.Dir() / "read.xml", "<Anything TYPE=\" ReadCard\t\"/>\n");
  const TCommandResult fromFile = Client({"send", (program.Dir() / "read.xml").string()});
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out, kReadOkFields);

  // "-" takes the document from standard input, and --raw prints the XML instead of the field
  // lines.
  const TCommandResult fromInput = Client({"send", "-", "--raw"}, "<R type=\"EraseCard\"/>");
  EXPECT_EQ(fromInput.status, 0) << fromInput.err;
  EXPECT_THAT(fromInput.out, HasSubstr("<ResultMessage>注销卡成功 </ResultMessage>"));

  // An unreadable file gives status 2, the same as a usage error.
  const TCommandResult missing = Client({"send", (program.Dir() / "absent.xml").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_THAT(missing.err, HasSubstr("can't read"));
}

TEST_F(DoorlockClient, NoAnswerIsStatusThree) {
  // An unknown type is logged and answered with nothing; the server closes the connection.
  const TCommandResult unknown = Client({"send", "-"}, "<R type=\"issuecard\"/>");
  // Status 3 covers both a connection closed without an answer and a wait that ran out; the text
  // on standard error tells them apart.
  EXPECT_EQ(unknown.status, 3);
  EXPECT_THAT(unknown.err, HasSubstr("no answer"));
  EXPECT_EQ(unknown.out, "");

  // An answer that takes longer than the client waits.
  program.WriteEncoderSim("[Timing]\nDelayMs=5000\n");
  // The client waits 0.2 s against an encoder delay of 5 s, a gap wide enough that a slow machine
  // doesn't change the outcome.
  const TCommandResult late = Client({"read", "--timeout", "0.2"});
  EXPECT_EQ(late.status, 3);
  EXPECT_THAT(late.err, HasSubstr("no answer in time"));
}

TEST_F(DoorlockClient, KeepOpenOptionsSetAndClearTheServersFlag) {
  const TArgs issue = {"issue", "--room",          "00-01-01", "--in", "2026-12-17 14:00",
                       "--out", "2026-12-19 12:00"};
  // Both calls start from the same issue arguments, so the keep-open option is the one difference
  // between them.
  TArgs keep = issue;
  keep.push_back("--keep-open");
  ASSERT_EQ(Client(keep).status, 0);
  {
    // The e2e:: is needed because the fixture's own Client method hides the class of that name
    // here. The second answer on this one connection proves that the flag outlived the client run
    // that set it.
    e2e::Client connection(program.Port());
    connection.Send(ReadCardRequest());
    EXPECT_EQ(connection.Read(), Answer(kReadCardOk));
    connection.Send(ReadCardRequest());
    EXPECT_EQ(connection.Read(), Answer(kReadCardOk));
  }
  TArgs clear = issue;
  clear.push_back("--no-keep-open");
  ASSERT_EQ(Client(clear).status, 0);
  e2e::Client connection(program.Port());
  connection.Send(ReadCardRequest());
  EXPECT_EQ(connection.Read(), Answer(kReadCardOk));
  // With the flag cleared, the server closes after a single answer.
  EXPECT_EQ(connection.Read(), Closed());
}

TEST_F(DoorlockClient, UsageErrorsAndHelp) {
  // Room 0001 lacks the dashed form of 00-01-01, so the client refuses it with status 2, naming
  // the option and printing the usage to standard error. Help that was asked for goes to standard
  // output with status 0.
  const TCommandResult bad =
      Client({"issue", "--room", "0001", "--in", "2026-12-17 14:00", "--out", "2026-12-19 12:00"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, HasSubstr("--room"));
  EXPECT_THAT(bad.err, HasSubstr("Usage: doorlock-client"));

  const TCommandResult help = Client({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("Exit status:"));
}

// A plain TEST, since the DoorlockClient fixture would start the program in SetUp.
TEST(DoorlockClientNoServer, NoConnectionIsStatusFour) {
  ProgramFixture installation;  // only for the installed client; nothing is started
  const TCommandResult run =
      testsupport::RunCommand((installation.Dir() / "doorlock-client").string(),
                              {"read", "--port", std::to_string(installation.Port())});
  EXPECT_EQ(run.status, 4);
  EXPECT_THAT(run.err, HasSubstr("no connection to 127.0.0.1:"));
}

}  // namespace
}  // namespace e2e
