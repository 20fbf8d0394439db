// The real program starts headless, listens on its port, and stops in order on a signal.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include "NotifySocket.h"
#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr int kDefaultPort = 8886;

// A socket listening on every local IPv4 address at the port, or -1 when it can't be had.
int ListenOn(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 5) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool PortFree(int port) {
  const int fd = ListenOn(port);
  if (fd < 0) return false;
  close(fd);
  return true;
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, ServesAfterStartLineAndStopsInOrder) {
  ProgramFixture program;
  program.WriteOptionIni();
  ASSERT_TRUE(program.Start());
  EXPECT_EQ(program.EncoderSimValue("Port", "IsOpen"), "1");

  Client client(program.Port());
  ASSERT_TRUE(client.Connected());
  client.Send(ReadCardRequest());
  EXPECT_EQ(client.Read(), Answer(kReadCardOk));

  EXPECT_EQ(program.Stop(GetParam()), 0) << program.Output();
  EXPECT_EQ(program.EncoderSimValue("Port", "IsOpen"), "0");
  const std::string out = program.Stdout();
  EXPECT_THAT(out, HasSubstr(kStartLine));
  EXPECT_THAT(out, HasSubstr(kStopLine));
  EXPECT_LT(out.find(kStartLine), out.find(kStopLine));
  EXPECT_FALSE(Accepts(program.Port()));
}

INSTANTIATE_TEST_SUITE_P(HostStartStop, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                           return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// Without a display nothing of the window system starts: no platform plug-in is loaded.
TEST(HostStartStop, AHeadlessRunLoadsNoWindowSystem) {
  ProgramFixture program;
  program.WriteOptionIni();
  ASSERT_TRUE(program.Start());
  std::ifstream maps("/proc/" + std::to_string(program.Pid()) + "/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)), {});
  ASSERT_THAT(mapped, HasSubstr("VarnokMFDoorlock"));
  EXPECT_THAT(mapped, Not(HasSubstr("/platforms/")));
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();
}

// A card operation that outlasts the stop's wait (and any second wait) is never cut off: the
// time-out is reported, the card is finished and answered, the requests queued behind it are
// dropped unanswered, and then the encoder port closes and the program ends with status 0.
TEST(HostStartStop, AStopDuringALongCardOperationFinishesItAndDropsTheQueue) {
  ProgramFixture program;
  program.WriteOptionIni("SaveDoorlockRecord=1\n");
  program.WriteEncoderSim("[Timing]\nDelayMs=11000\n");
  ASSERT_TRUE(program.Start());

  const auto issuing = program.IssueWhileTheEncoderWaits();
  ASSERT_NE(issuing, nullptr);
  std::vector<std::unique_ptr<Client>> queued;
  for (int i = 0; i < 4; ++i) {
    queued.push_back(std::make_unique<Client>(program.Port()));
    queued.back()->Send(ReadCardRequest());
  }
  Client idle(program.Port());

  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();
  EXPECT_THAT(program.Stderr(), HasSubstr("Terminate Thread Timeout"));
  EXPECT_THAT(program.Stdout(), Not(HasSubstr(kStopLine)));
  EXPECT_EQ(issuing->Read(), Answer(kIssueCardOk));
  for (auto& client : queued) EXPECT_EQ(client->Read(), Closed());
  EXPECT_EQ(idle.Read(), Closed());

  EXPECT_EQ(program.EncoderSimValue("Port", "IsOpen"), "0") << "the encoder port was not closed";
  EXPECT_FALSE(program.EncoderSimValue("Card", "Data").empty()) << "the card was not written";
  const auto lines = program.LogLines();
  EXPECT_THAT(lines, Contains("完成一次操作").Times(1));
  EXPECT_THAT(lines, Each(Not(HasSubstr("读卡"))));
  EXPECT_EQ(program.DbRows("SELECT COUNT(*) FROM T_IssueCardRecord"),
            (std::vector<std::vector<std::string>>{{"1"}}));
}

// A card operation of 2 s when the stop comes ends within the stop's 5 s wait: it is answered,
// and the stop ends with its stop line, not with a time-out.
TEST(HostStartStop, AStopWaitsForATwoSecondCardAndEndsWithTheStopLine) {
  ProgramFixture program;
  program.WriteOptionIni();
  program.WriteEncoderSim("[Timing]\nDelayMs=2000\n");
  ASSERT_TRUE(program.Start());

  const auto issuing = program.IssueWhileTheEncoderWaits();
  ASSERT_NE(issuing, nullptr);
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();
  EXPECT_THAT(program.Stdout(), HasSubstr(kStopLine));
  EXPECT_THAT(program.Stderr(), Not(HasSubstr("Terminate Thread Timeout")));
  EXPECT_EQ(issuing->Read(), Answer(kIssueCardOk));
}

// Where the listening port comes from. The cases on the default port run one after another
// in this one test, so they never compete for it.
TEST(HostStartStop, ListensOnThePortTheSettingsGive) {
  struct Case {
    const char* name;
    bool defaultPort;
    std::function<void(ProgramFixture&)> configure;
  };
  const Case cases[] = {
      {"hexadecimal DoorlockPortNo", false,
       [](ProgramFixture& program) {
         char hex[16];
         std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(program.Port()));
         program.WriteRawOptionIni(std::string("[SysOption]\nDoorlockPortNo=") + hex + "\n");
       }},
      {"no Option.ini", true, [](ProgramFixture&) {}},
      {"DoorlockPortNo=abc", true,
       [](ProgramFixture& program) {
         program.WriteRawOptionIni("[SysOption]\nDoorlockPortNo=abc\n");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFixture program;
    if (c.defaultPort) {
      if (!PortFree(kDefaultPort)) GTEST_SKIP() << "port 8886 is busy on this machine";
      program.SetPort(kDefaultPort);
    }
    c.configure(program);
    ASSERT_TRUE(program.Start());
    Client client(program.Port());
    client.Send(ReadCardRequest());
    EXPECT_EQ(client.Read(), Answer(kReadCardOk));
    EXPECT_EQ(program.Stop(), 0) << program.Output();
    EXPECT_THAT(program.Stderr(), Not(HasSubstr(std::strerror(EADDRINUSE))));
  }
}

// A port that can't be bound ends the start with status 1 and the system's text in the log
// and on standard error, before any encoder is opened and without telling the service
// manager that the program is ready: the door lock's port held by another program or by a
// running instance of this one (which goes on serving), or a further encoder's port held.
TEST(HostStartStop, APortThatCantBeBoundEndsTheStartBeforeAnyEncoderOpens) {
  enum class Holder { kSocket, kRunningInstance, kFurtherEncodersPort };
  const std::pair<Holder, const char*> cases[] = {
      {Holder::kSocket, "another program holds the port"},
      {Holder::kRunningInstance, "two instances on one port"},
      {Holder::kFurtherEncodersPort, "a further encoder's port is held"}};
  for (const auto& [holder, name] : cases) {
    SCOPED_TRACE(name);
    ProgramFixture program;
    std::optional<ProgramFixture> running;
    int held = -1;
    std::string sections;
    if (holder == Holder::kSocket) {
      held = ListenOn(program.Port());
      ASSERT_GE(held, 0);
    } else if (holder == Holder::kRunningInstance) {
      running.emplace();
      running->WriteOptionIni();
      ASSERT_TRUE(running->Start()) << running->Output();
      program.SetPort(running->Port());
    } else {
      const std::filesystem::path desk = program.Dir() / "desk2";
      std::filesystem::create_directory(desk);
      std::filesystem::copy_file(program.Dir() / "libNewICdll.so", desk / "libNewICdll.so");
      const int port = testsupport::FreePort();
      held = ListenOn(port);
      ASSERT_GE(held, 0);
      sections = "[Encoder2]\nPortNo=" + std::to_string(port) + "\nFolder=desk2\n";
    }
    NotifySocket manager;
    program.WriteOptionIni(sections);
    program.SetEnvironment("NOTIFY_SOCKET", manager.Path());
    program.Launch();

    EXPECT_EQ(program.WaitForExit(), 1) << program.Output();
    EXPECT_THAT(program.Stderr(), HasSubstr(std::strerror(EADDRINUSE)));
    EXPECT_THAT(program.LogText(), HasSubstr(std::strerror(EADDRINUSE)));
    EXPECT_THAT(program.Stdout(), Not(HasSubstr(kStartLine)));
    EXPECT_EQ(program.EncoderSimValue("Port", "IsOpen"), "") << "the encoder was opened";
    EXPECT_THAT(manager.Pending(), Each(Not(HasSubstr("READY=1"))));
    if (held >= 0) close(held);
    if (running) {
      EXPECT_EQ(Serve(running->Port(), ReadCardRequest()).reply, Answer(kReadCardOk));
      EXPECT_EQ(running->EncoderSimValue("Port", "IsOpen"), "1");
      EXPECT_EQ(running->Stop(), 0) << running->Output();
    }
  }
}

// A port setting that is no port number ends the start with an error naming the key; it never
// listens on the number cut to 16 bits (86422 would be 20886).
TEST(HostStartStop, PortSettingOutsideThePortRangeEndsTheStart) {
  const struct {
    const char* kind;
    const char* key;
    const char* value;
  } cases[] = {
      {"door", "DoorlockPortNo", "86422"},
      {"door", "DoorlockPortNo", "0"},
      {"hand", "HandPortNo", "-1"},
      {"member", "MemberPortNo", "65536"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    ProgramFixture program;
    program.SetArguments({"--kind", c.kind});
    program.WriteRawOptionIni(std::string("[SysOption]\n") + c.key + "=" + c.value + "\n");
    program.Launch();
    const int status = program.WaitForExit();
    EXPECT_GT(status, 0) << program.Output();
    EXPECT_LT(status, 1000) << "ended by a signal\n" << program.Output();
    EXPECT_THAT(program.Stderr(), HasSubstr(std::string(c.key) + "=" + c.value));
    EXPECT_THAT(program.LogText(), HasSubstr(c.key));
    EXPECT_THAT(program.Stdout(), Not(HasSubstr("监听服务器已经启动")));
  }
}

// A library call, or a host's start during a request, allowed as long as the watchdog allows a
// request would have one hung call or slow start restart the whole service: the start ends
// naming both keys, before the encoder is opened.
TEST(HostStartStop, DriverTimeNotBelowWatchdogBusySecondsEndsTheStart) {
  for (const char* key : {"CallTimeout", "StartSeconds"}) {
    SCOPED_TRACE(key);
    ProgramFixture program;
    program.WriteOptionIni(std::string("[Driver]\n") + key + "=150\n");
    program.Launch();
    EXPECT_EQ(program.WaitForExit(), 1) << program.Output();
    const std::string error = std::string("Option.ini [Driver] ") + key +
                              "=150: must be less than [SysOption] WatchdogBusySeconds=120";
    EXPECT_THAT(program.Stderr(), HasSubstr(error));
    EXPECT_THAT(program.LogText(), HasSubstr(error));
    EXPECT_THAT(program.EncoderSimText(), Not(HasSubstr("IsOpen=1")));
  }
}

// Before each encoder's driver starts, the service manager is told how long that may take
// (a host's start, the longer of StartSeconds and CallTimeout, and the set-up call, with 30 s
// for the rest of the start): a maker's library under wine may load for longer than a start is
// allowed. Then ready once it listens, and stopping.
TEST(HostStartStop, TellsTheServiceManagerWhenItListensAndWhenItStops) {
  const struct {
    const char* name;
    const char* driver;
    int further;  // encoders beside the first
    std::vector<std::string> before;
  } cases[] = {
      {"default times", "[Driver]\nHost=process\n", 0, {"EXTEND_TIMEOUT_USEC=105000000"}},
      {"two encoders, a longer start",
       "[Driver]\nStartSeconds=150\nCallTimeout=2\n",
       1,
       {"EXTEND_TIMEOUT_USEC=182000000", "EXTEND_TIMEOUT_USEC=182000000"}},
      {"the library in the server: nothing timed", "[Driver]\nHost=inline\n", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NotifySocket manager;
    ProgramFixture program;
    std::string sections = c.driver;
    if (c.further > 0) {
      std::filesystem::create_directory(program.Dir() / "desk2");
      std::filesystem::copy_file(program.Dir() / "libNewICdll.so",
                                 program.Dir() / "desk2" / "libNewICdll.so");
      const int port = testsupport::FreePort();
      program.AlsoListensOn(port);
      sections += "[Encoder2]\nPortNo=" + std::to_string(port) + "\nFolder=desk2\n";
    }
    program.WriteOptionIni(sections, "WatchdogBusySeconds=200\n");
    program.SetEnvironment("NOTIFY_SOCKET", manager.Path());
    program.Launch();

    for (const std::string& extend : c.before) EXPECT_EQ(manager.Next(), extend);
    const auto ready = manager.Next();
    ASSERT_TRUE(ready) << program.Output();
    EXPECT_THAT(*ready, StartsWith("READY=1\nSTATUS=" + std::string(kStartLine)));
    EXPECT_TRUE(Accepts(program.Port())) << "ready only once it listens";
    EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();
    // The status lines that keep the service's status current come in between.
    EXPECT_EQ(manager.NextWhere([](const std::string& m) { return !m.starts_with("STATUS="); }),
              "STOPPING=1");
  }
}

}  // namespace
}  // namespace e2e
