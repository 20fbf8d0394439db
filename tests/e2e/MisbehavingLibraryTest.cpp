// The program over a driver library that hangs, crashes or exits in a call, or fills a buffer
// with no 0 byte: the request gets its kind's answer for a failed operation, the log says what
// happened to the call, a new host serves the next request, and the service runs on. A stop
// during a hung call still ends in order. A host killed between requests is replaced before the
// next.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kReadCardFailed =
    "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode>"
    "<ResultMessage>读卡失败</ResultMessage><CardNo>0</CardNo></DoorResponse>";
constexpr const char* kMisbehavingReadCardOk =
    "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
    "<ResultMessage>读卡成功</ResultMessage><CardNo>439041101</CardNo></DoorResponse>";

// A copy of the installation whose library of `file` is the misbehaving one, told what to do
// through the file Misbehave.txt.
class MisbehavingInstallation {
 public:
  explicit MisbehavingInstallation(const std::string& file) {
    std::filesystem::copy_file(std::filesystem::path(DOORLOCK_MISBEHAVING_DIR) / file,
                               program.Dir() / file,
                               std::filesystem::copy_options::overwrite_existing);
    program.SetEnvironment("MISBEHAVE_FILE", (program.Dir() / "Misbehave.txt").string());
  }
  // The next call of `function` misbehaves as `how` says (hang, crash, exit, nonul).
  void Next(const std::string& function, const std::string& how) {
    program.WriteFile("Misbehave.txt", function + " " + how + "\n");
  }

  ProgramFixture program;
};

// How each misbehaviour shows in the log line of the call that failed.
const struct {
  const char* how;
  const char* logged;
} kFailures[] = {
    {"hang", "调用超时: 1000 ms 内未返回"},
    {"crash", "调用中驱动宿主结束: 信号 6 (SIGABRT)"},
    {"exit", "调用中驱动宿主结束: 退出状态 3"},
};

TEST(MisbehavingLibrary, AnEncoderCallThatFailsIsAnsweredAndANewHostServesTheNext) {
  MisbehavingInstallation encoder("libNewICdll.so");
  encoder.program.WriteOptionIni("[Driver]\nCallTimeout=1\n");
  ASSERT_TRUE(encoder.program.Start());

  for (const auto& failure : kFailures) {
    SCOPED_TRACE(failure.how);
    encoder.Next("ReadData", failure.how);
    EXPECT_EQ(Serve(encoder.program.Port(), ReadCardRequest()).reply, Answer(kReadCardFailed));
    ASSERT_TRUE(encoder.program.WaitForLogLine(failure.logged)) << encoder.program.LogText();
    EXPECT_EQ(Serve(encoder.program.Port(), ReadCardRequest()).reply,
              Answer(kMisbehavingReadCardOk));
  }
  const auto lines = encoder.program.LogLines();
  EXPECT_THAT(lines, Contains("已重新启动驱动宿主: 编码器库").Times(3));

  // A buffer filled to its end: the number is no number, and the next request is served.
  encoder.Next("ReadData", "nonul");
  Serve(encoder.program.Port(), ReadCardRequest());
  EXPECT_EQ(Serve(encoder.program.Port(), ReadCardRequest()).reply, Answer(kMisbehavingReadCardOk));

  EXPECT_TRUE(encoder.program.Running());
  EXPECT_EQ(encoder.program.Stop(SIGTERM), 0) << encoder.program.Output();
}

// The beep after a card read goes to the host with the read: when the beep hangs, crashes or
// exits, the card read before it still stands, the log says what happened to the beep, and a new
// host serves the next request.
TEST(MisbehavingLibrary, ABeepThatFailsAfterARead) {
  MisbehavingInstallation encoder("libNewICdll.so");
  encoder.program.WriteOptionIni("[Driver]\nCallTimeout=1\n");
  ASSERT_TRUE(encoder.program.Start());

  for (const auto& failure : kFailures) {
    SCOPED_TRACE(failure.how);
    encoder.Next("BeepNow", failure.how);
    EXPECT_EQ(Serve(encoder.program.Port(), ReadCardRequest()).reply,
              Answer(kMisbehavingReadCardOk));
    ASSERT_TRUE(encoder.program.WaitForLogLine(std::string("BeepNow ") + failure.logged))
        << encoder.program.LogText();
    EXPECT_EQ(Serve(encoder.program.Port(), ReadCardRequest()).reply,
              Answer(kMisbehavingReadCardOk));
  }
  EXPECT_THAT(encoder.program.LogLines(), Contains("已重新启动驱动宿主: 编码器库").Times(3));
  EXPECT_EQ(encoder.program.Stop(SIGTERM), 0) << encoder.program.Output();
}

// A new host has the encoder port opened as at start: a host that dies in OpenPort itself
// fails the request that started it, and the one after is served.
TEST(MisbehavingLibrary, AHostThatDiesOpeningThePortAfterARestartIsReplacedInTurn) {
  MisbehavingInstallation encoder("libNewICdll.so");
  encoder.program.WriteOptionIni("[Driver]\nCallTimeout=1\n");
  ASSERT_TRUE(encoder.program.Start());
  encoder.Next("ReadData", "crash");
  EXPECT_EQ(Serve(encoder.program.Port(), ReadCardRequest()).reply, Answer(kReadCardFailed));
  encoder.Next("OpenPort", "exit");
  EXPECT_EQ(Serve(encoder.program.Port(), ReadCardRequest()).reply, Answer(kReadCardFailed));
  // Two failures in a row: the next host comes after a pause of a second, said once.
  EXPECT_EQ(Serve(encoder.program.Port(), ReadCardRequest()).reply, Answer(kReadCardFailed));
  EXPECT_TRUE(encoder.program.WaitForLogLine("秒后重新启动"));
  EXPECT_TRUE(encoder.program.Running());
  EXPECT_EQ(encoder.program.Stop(SIGTERM), 0) << encoder.program.Output();
}

std::string HandResponse(const std::string& code, const std::string& message,
                         const std::string& handNo) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code +
         "</ResultCode><ResultMessage>" + message + "</ResultMessage><HandNo>" + handNo +
         "</HandNo></DoorResponse>";
}

TEST(MisbehavingLibrary, AHandTagCallThatFailsIsAnsweredAndANewHostServesTheNext) {
  MisbehavingInstallation hand("libHandTag.so");
  hand.program.UseKind("hand", "HandPortNo", "手牌接口监听服务器已经启动...");
  hand.program.WriteOptionIni("[Driver]\nCallTimeout=1\n",
                              "DoorlockPortNo=" + std::to_string(testsupport::FreePort()) + "\n");
  ASSERT_TRUE(hand.program.Start());

  for (const auto& failure : kFailures) {
    SCOPED_TRACE(failure.how);
    hand.Next("ReadHand", failure.how);
    EXPECT_EQ(Serve(hand.program.Port(), "<R type=\"ReadHand\"/>").reply,
              Answer(HandResponse("500", "读手牌卡失败", "")));
    ASSERT_TRUE(hand.program.WaitForLogLine(failure.logged)) << hand.program.LogText();
    EXPECT_EQ(Serve(hand.program.Port(), "<R type=\"ReadHand\"/>").reply,
              Answer(HandResponse("200", "读手牌卡成功", "0123")));
  }
  // A tag number filled to the buffer's end arrives as 256 digits, no more.
  hand.Next("ReadHand", "nonul");
  EXPECT_EQ(Serve(hand.program.Port(), "<R type=\"ReadHand\"/>").reply,
            Answer(HandResponse("200", "读手牌卡成功", std::string(256, '7'))));
  EXPECT_EQ(hand.program.Stop(SIGTERM), 0) << hand.program.Output();
}

// The stop waits 5 s for the call on the encoder; a call that hangs longer is given up at its
// time-out, answered, and the program still ends with status 0.
TEST(MisbehavingLibrary, AStopDuringAHungCallEndsWithinTheStopWaitAndTheTimeOut) {
  MisbehavingInstallation encoder("libNewICdll.so");
  encoder.program.WriteOptionIni("[Driver]\nCallTimeout=7\n");
  ASSERT_TRUE(encoder.program.Start());
  encoder.Next("ReadData", "hang");
  Client hung(encoder.program.Port());
  hung.Send(ReadCardRequest());
  ASSERT_TRUE(encoder.program.WaitForLogLine("执行操作->"));

  EXPECT_EQ(encoder.program.Stop(SIGTERM), 0) << encoder.program.Output();
  EXPECT_EQ(hung.Read(), Answer(kReadCardFailed));
  EXPECT_THAT(encoder.program.LogText(), HasSubstr("ReadData 调用超时: 7000 ms 内未返回"));
}

// The program's child processes: its driver hosts.
std::vector<pid_t> Children(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    // After the name in parentheses: the state, then the parent's id.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state;
    pid_t ppid = -1;
    if (rest >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

TEST(MisbehavingLibrary, AHostKilledBetweenRequestsIsReplacedBeforeTheNext) {
  MisbehavingInstallation encoder("libNewICdll.so");
  encoder.program.WriteOptionIni("[Driver]\nCallTimeout=5\n");
  ASSERT_TRUE(encoder.program.Start());
  EXPECT_EQ(Serve(encoder.program.Port(), ReadCardRequest()).reply, Answer(kMisbehavingReadCardOk));

  const std::vector<pid_t> hosts = Children(encoder.program.Pid());
  ASSERT_EQ(hosts.size(), 1u);
  const int process = static_cast<int>(syscall(SYS_pidfd_open, hosts[0], 0));
  ASSERT_GE(process, 0);
  ASSERT_EQ(kill(hosts[0], SIGKILL), 0);
  pollfd ended{process, POLLIN, 0};
  EXPECT_EQ(poll(&ended, 1, 5000), 1);
  close(process);

  EXPECT_EQ(Serve(encoder.program.Port(), ReadCardRequest()).reply, Answer(kMisbehavingReadCardOk));
  EXPECT_TRUE(
      encoder.program.WaitForLogLine("编码器库的驱动宿主在两次调用之间已结束 (信号 9 (SIGKILL))"));
  EXPECT_THAT(encoder.program.LogLines(), Contains("已重新启动驱动宿主: 编码器库"));
  EXPECT_EQ(encoder.program.Stop(SIGTERM), 0) << encoder.program.Output();
}

}  // namespace
}  // namespace e2e
