// The service manager hears how the running program stands: a status line kept current and
// watchdog pings while the listener and the device worker move; and the default administrator
// password is named while it is in use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "NotifySocket.h"
#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;
using TTime = std::chrono::steady_clock::time_point;

constexpr const char* kDefaultPasswordLine =
    "仍在使用默认管理员密码，请设置新密码：VarnokMFDoorlock --set-password";

bool IsStatus(const std::string& message) {
  return message.starts_with("STATUS=");
}

// A status line that holds the text.
std::function<bool(const std::string&)> StatusWith(const std::string& text) {
  return [text](const std::string& m) { return IsStatus(m) && m.find(text) != std::string::npos; };
}

// The notifications of a run, the watchdog pings among them with the time they came.
struct Heard {
  std::vector<std::string> messages;
  std::vector<TTime> pings;
  void operator()(const std::string& message, TTime at) {
    messages.push_back(message);
    if (message == "WATCHDOG=1") pings.push_back(at);
  }
};

// At the start the status gives the kind, port, device, store and password; requests answered
// and failed then count, with the last one's outcome. Without WATCHDOG_USEC nothing pings.
TEST(ServiceStatus, TellsTheStartAndCountsTheRequestsAnsweredAndFailed) {
  NotifySocket manager;
  ProgramFixture program;
  program.WriteOptionIni("UseNativeDoorlockDb=1\nSaveDoorlockRecord=1\n");
  program.SetEnvironment("NOTIFY_SOCKET", manager.Path());
  ASSERT_TRUE(program.Start()) << program.Output();
  Heard heard;
  const std::string port = std::to_string(program.Port());

  EXPECT_EQ(manager.NextWhere([](const std::string& m) { return !m.starts_with("EXTEND_"); }),
            "READY=1\nSTATUS=" + std::string(kStartLine));
  EXPECT_EQ(manager.NextWhere(IsStatus, std::ref(heard)),
            "STATUS=door on port " + port +
                ": 0 answered, 0 failed; encoder port open; store working; default password "
                "still in use");
  EXPECT_TRUE(program.WaitForStdout(std::string(kStartLine) + "\n" + kDefaultPasswordLine + "\n"))
      << program.Output();

  EXPECT_EQ(Serve(program.Port(), ReadCardRequest()).reply, Answer(kReadCardOk));
  auto status = manager.NextWhere(StatusWith("1 answered, 0 failed"), std::ref(heard));
  ASSERT_TRUE(status) << program.Output();
  EXPECT_THAT(*status, ContainsRegex("; last request [0-9]{4}-[0-9]{2}-[0-9]{2} "
                                     "[0-9]{2}:[0-9]{2}:[0-9]{2} answered;"));

  // A failure answer and a request that gets none both count as failed.
  program.WriteEncoderSim("[Result]\nReadData=1\n");
  EXPECT_THAT(Serve(program.Port(), ReadCardRequest()).reply.document,
              HasSubstr("<ResultCode>500</ResultCode>"));
  status = manager.NextWhere(StatusWith("1 answered, 1 failed"), std::ref(heard));
  ASSERT_TRUE(status) << program.Output();
  EXPECT_THAT(*status, ContainsRegex(" failed; default password still in use$"));
  EXPECT_EQ(Serve(program.Port(), Frame("<DoorRequest type=\"NoSuchRequest\"></DoorRequest>"))
                .reply.document,
            "");
  status = manager.NextWhere(StatusWith("1 answered, 2 failed"), std::ref(heard));
  ASSERT_TRUE(status) << program.Output();
  EXPECT_THAT(*status, HasSubstr(" not answered;"));

  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();
  manager.NextWhere([](const std::string& m) { return m == "STOPPING=1"; }, std::ref(heard));
  EXPECT_TRUE(heard.pings.empty()) << "pings without a watchdog";
}

// An administrator password of the installation's own: no notice, neither on the start nor
// in the status.
TEST(ServiceStatus, APasswordOfItsOwnEndsTheDefaultPasswordNotice) {
  NotifySocket manager;
  ProgramFixture program;
  program.WriteOptionIni("", "Password=front-desk-7\n");
  program.SetEnvironment("NOTIFY_SOCKET", manager.Path());
  ASSERT_TRUE(program.Start()) << program.Output();
  const auto status = manager.NextWhere(IsStatus);
  ASSERT_TRUE(status);
  EXPECT_THAT(*status, HasSubstr("0 answered, 0 failed"));
  EXPECT_THAT(*status, Not(HasSubstr("password")));
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();
  EXPECT_THAT(program.Stdout(), Not(HasSubstr(kDefaultPasswordLine)));
}

// A store that can't be written (no Client.db): the status says it fails and counts the writes
// it keeps; the card itself is answered.
TEST(ServiceStatus, AFailingStoreShowsWithItsPendingWrites) {
  NotifySocket manager;
  ProgramFixture program;
  program.RemoveFile("Client.db");
  program.WriteOptionIni("UseNativeDoorlockDb=1\nSaveDoorlockRecord=1\n");
  program.SetEnvironment("NOTIFY_SOCKET", manager.Path());
  ASSERT_TRUE(program.Start()) << program.Output();

  EXPECT_EQ(Serve(program.Port(), IssueCardRequest()).reply, Answer(kIssueCardOk));
  const auto status = manager.NextWhere(StatusWith("1 answered"));
  ASSERT_TRUE(status) << program.Output();
  EXPECT_THAT(*status, HasSubstr("; store failing, 2 pending writes;"));
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();
}

// Which encoder of how many takes its time over a card.
struct SlowEncoder {
  int encoders;
  int slow;
};
void PrintTo(const SlowEncoder& row, std::ostream* out) {
  *out << "encoder " << row.slow << " of " << row.encoders;
}

class WatchdogTest : public ::testing::TestWithParam<SlowEncoder> {};

// A card under way shows in the status and keeps the watchdog fed up to the worker's limit
// (2 s here); past it the pings stop until the card is done, then they come again. With
// several encoders, any one's worker stuck past the limit stops them: the others' probes
// answer only for themselves. The libraries run inline: in a host, a call would have to end
// within the limit.
TEST_P(WatchdogTest, PingsTheWatchdogWhileEveryWorkerMovesAndNotPastItsLimit) {
  const SlowEncoder row = GetParam();
  NotifySocket manager;
  ProgramFixture program;
  std::string sections = "[Driver]\nHost=inline\n";
  int slowPort = program.Port();
  for (int i = 2; i <= row.encoders; ++i) {
    const std::string folder = "desk" + std::to_string(i);
    std::filesystem::create_directory(program.Dir() / folder);
    std::filesystem::copy_file(program.Dir() / "libNewICdll.so",
                               program.Dir() / folder / "libNewICdll.so");
    const int port = testsupport::FreePort();
    program.AlsoListensOn(port);
    sections += "[Encoder" + std::to_string(i) + "]\nPortNo=" + std::to_string(port) +
                "\nFolder=" + folder + "\n";
    if (i == row.slow) slowPort = port;
  }
  program.WriteOptionIni(sections, "WatchdogBusySeconds=2\n");
  program.WriteFile(
      row.slow == 1 ? "EncoderSim.ini" : "desk" + std::to_string(row.slow) + "/EncoderSim.ini",
      "[Timing]\nDelayMs=6000\n");
  program.SetEnvironment("NOTIFY_SOCKET", manager.Path());
  program.SetEnvironment("WATCHDOG_USEC", "1000000");
  ASSERT_TRUE(program.Start()) << program.Output();
  Heard heard;
  // Pings while idle.
  ASSERT_TRUE(
      manager.NextWhere([](const std::string& m) { return m == "WATCHDOG=1"; }, std::ref(heard)));

  Client issuing(slowPort);
  issuing.Send(IssueCardRequest());
  ASSERT_TRUE(
      manager.NextWhere(StatusWith("encoder port open, request under way"), std::ref(heard)))
      << program.Output();
  const TTime underWay = std::chrono::steady_clock::now();
  const size_t pingsBefore = heard.pings.size();
  ASSERT_TRUE(
      manager.NextWhere(StatusWith("1 answered, 0 failed; encoder port open;"), std::ref(heard)))
      << program.Output() << ::testing::PrintToString(heard.messages);
  EXPECT_EQ(issuing.Read(), Answer(kIssueCardOk));
  const TTime answered = std::chrono::steady_clock::now();
  EXPECT_GT(heard.pings.size(), pingsBefore) << "no ping while the card was under way";
  ASSERT_TRUE(
      manager.NextWhere([](const std::string& m) { return m == "WATCHDOG=1"; }, std::ref(heard)))
      << "no ping after the card";

  // Between the card's start and its end the pings stopped for a while: the longest gap is
  // well over the 0.5 s between pings.
  std::chrono::steady_clock::duration longest{};
  for (size_t i = 1; i < heard.pings.size(); ++i)
    if (heard.pings[i] > underWay && heard.pings[i - 1] < answered)
      longest = std::max(longest, heard.pings[i] - heard.pings[i - 1]);
  EXPECT_GE(longest, std::chrono::milliseconds(2500));
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();
}

INSTANTIATE_TEST_SUITE_P(ServiceStatus, WatchdogTest,
                         ::testing::Values(SlowEncoder{1, 1}, SlowEncoder{2, 2}),
                         [](const auto& info) {
                           return "Encoder" + std::to_string(info.param.slow) + "Of" +
                                  std::to_string(info.param.encoders);
                         });

}  // namespace
}  // namespace e2e
