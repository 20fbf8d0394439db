// The program in the hand-tag kind, over the simulated hand-tag library and without one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramFixture.h"
#include "SilentServer.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using Lines = std::vector<std::string>;

constexpr const char* kHandStartLine = "手牌接口监听服务器已经启动...";

// A hand-tag answer.
std::string HandResponse(const std::string& code, const std::string& message,
                         const std::string& handNo) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code +
         "</ResultCode><ResultMessage>" + message + "</ResultMessage><HandNo>" + handNo +
         "</HandNo></DoorResponse>";
}
const std::string kEmptyHandResponse = HandResponse("", "", "");

// The lines a request leaves after its received-message lines.
Lines Served(const std::string& outcome, const std::string& response) {
  return {"执行操作->", outcome, "返回数据:" + response, "完成一次操作"};
}
const Lines kUnknownType = {"执行操作->", "返回数据:" + kEmptyHandResponse, "完成一次操作"};

void StartHand(ProgramFixture& program) {
  program.UseKind("hand", "HandPortNo", kHandStartLine);
  // The door-lock port setting is another port: the hand-tag kind listens on its own.
  program.WriteOptionIni("", "DoorlockPortNo=" + std::to_string(testsupport::FreePort()) + "\n");
}

TEST(HandKind, ServesTheThreeTypesThroughTheSimulatedLibrary) {
  ProgramFixture program;
  StartHand(program);
  ASSERT_TRUE(program.Start());
  EXPECT_THAT(program.Stdout(), HasSubstr(kHandStartLine));

  const struct {
    const char* sim;
    std::string request;
    Reply reply;
    Lines log;  // after the received-message lines
  } cases[] = {
      {"", "<R type=\"IssueHand\"/>", Answer(HandResponse("200", "写手牌卡成功", "0123")),
       Served("写手牌卡成功", HandResponse("200", "写手牌卡成功", "0123"))},
      {"[Hand]\nFailedNumber=0456\n[Result]\nIssueHand=3\n", "<R type=\"IssueHand\"/>",
       Answer(HandResponse("500", "发手牌卡失败", "0456")),
       Served("发手牌失败", HandResponse("500", "发手牌卡失败", "0456"))},
      {"", "<R type=\" \n ReadHand\t\"><a/><b/></R>",
       Answer(HandResponse("200", "读手牌卡成功", "0123")),
       Served("读手牌成功，卡号为：0123", HandResponse("200", "读手牌卡成功", "0123"))},
      {"[Hand]\nFailedNumber=9\n[Result]\nReadHand=1\n", "<R type=\"ReadHand\"/>",
       Answer(HandResponse("500", "读手牌卡失败", "")),
       Served("读手牌失败", HandResponse("500", "读手牌卡失败", ""))},
      {"", "<R type=\"EraseHand\"/>", Answer(HandResponse("200", "注销手牌成功 ", "0123")),
       Served("注销手牌成功", HandResponse("200", "注销手牌成功 ", "0123"))},
      {"[Hand]\nFailedNumber=9\n[Result]\nEraseHand=1\n", "<R type=\"EraseHand\"/>",
       Answer(HandResponse("500", "注销手牌失败 ", "")),
       Served("注销手牌失败", HandResponse("500", "注销手牌失败 ", ""))},
      // Ten children change nothing: no field is read.
      {"", "<R type=\"IssueHand\"><a/><b/><c/><d/><e/><f/><g/><h/><i/><j/></R>",
       Answer(HandResponse("200", "写手牌卡成功", "0123")),
       Served("写手牌卡成功", HandResponse("200", "写手牌卡成功", "0123"))},
      // Types of other names, other letter case, empty or missing: no answer.
      {"", "<R type=\"readhand\"/>", Closed(), kUnknownType},
      {"", "<R type=\"\"/>", Closed(), kUnknownType},
      {"", "<R/>", Closed(), kUnknownType},
      {"", "<DoorRequest type=\"ReadCard\"></DoorRequest>", Closed(), kUnknownType},
      // No document: the request ends after its first line.
      {"", "ReadHand", Closed(), {}},
      // The driver's number goes out escaped (and as it is in the log line), Chinese in UTF-8.
      {"[Hand]\nNumber=A&B<1>\n", "<R type=\"ReadHand\"/>",
       Answer(HandResponse("200", "读手牌卡成功", "A&amp;B&lt;1&gt;")),
       Served("读手牌成功，卡号为：A&B<1>",
              HandResponse("200", "读手牌卡成功", "A&amp;B&lt;1&gt;"))},
      {"[Hand]\nNumber=手牌7\n", "<R type=\"ReadHand\"/>",
       Answer(HandResponse("200", "读手牌卡成功", "手牌7")),
       Served("读手牌成功，卡号为：手牌7", HandResponse("200", "读手牌卡成功", "手牌7"))},
  };
  for (const auto& c : cases) {
    program.WriteFile("HandSim.ini", c.sim);
    program.ExpectServed(c.request, c.reply, c.log);
  }
  EXPECT_EQ(program.FileValue("HandSim.ini", "Last", "Operation"), "ReadHand");
  EXPECT_EQ(program.Stop(), 0) << program.Output();
}

TEST(HandKind, WithoutItsLibraryEveryOperationFails) {
  ProgramFixture program;
  program.RemoveFile("libHandTag.so");
  StartHand(program);
  ASSERT_TRUE(program.Start());

  const struct {
    const char* type;
    Reply reply;
  } cases[] = {
      {"IssueHand", Answer(HandResponse("500", "发手牌卡失败", ""))},
      {"ReadHand", Answer(HandResponse("500", "读手牌卡失败", ""))},
      {"EraseHand", Answer(HandResponse("500", "注销手牌失败 ", ""))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(Serve(program.Port(), std::string("<R type=\"") + c.type + "\"/>").reply, c.reply);
  }
  EXPECT_EQ(program.Stop(), 0) << program.Output();
  EXPECT_THAT(program.LogLines(),
              Contains("未找到手牌驱动库 " + (program.Dir() / "libHandTag.so").string() +
                       "，本次运行没有驱动"));
}

// The hand tag keeps no records: its run makes none of the record store's files and connects
// to no database, even where the settings name one.
TEST(HandKind, KeepsNoRecordStore) {
  testsupport::SilentServer database;
  ProgramFixture program;
  program.RemoveFile("Client.db");
  program.UseKind("hand", "HandPortNo", kHandStartLine);
  program.WriteOptionIni("[Database]\nConnection=host=127.0.0.1 port=" +
                         std::to_string(database.Port()) + " dbname=doorlock\n");
  ASSERT_TRUE(program.Start()) << program.Output();
  EXPECT_EQ(Serve(program.Port(), "<R type=\"ReadHand\"/>").reply,
            Answer(HandResponse("200", "读手牌卡成功", "0123")));
  EXPECT_EQ(program.Stop(), 0) << program.Output();

  for (const char* file : {"Client.db", "Client.pending", "Client.pending.lock"})
    EXPECT_FALSE(std::filesystem::exists(program.Dir() / file)) << file;
  EXPECT_FALSE(database.Called()) << "a hand-tag run connected to the database";
}

}  // namespace
}  // namespace e2e
