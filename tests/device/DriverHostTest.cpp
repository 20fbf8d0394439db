// A driver library run in a host process: calls carried out by the simulated hand-tag
// library; load failures naming the file or the function; a library that hangs, crashes
// or exits in a call, which fails that call with a text saying what happened while the next
// call is served by a new host; a host that ended between calls, replaced before the next; the
// library's folder as the host's; and what a library starts, ended with its host.
#include "device/DriverHost.h"

#include <HandTag.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "HostProcesses.h"
#include "TestDeadline.h"
#include "TestSupport.h"
#include "device/DriverHostCommand.h"
#include "library/SharedLibrary.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const char* const kWhat = "手牌驱动库";

TDriverHostSetup HostSetup(const std::string& library, std::chrono::milliseconds timeout = 10s,
                           const std::string& kind = "hand", const std::string& what = kWhat) {
  return {{DOORLOCK_DRIVER_HOST, kind, library, what}, {}, {}, what, timeout};
}

// A copy of a built simulator in a fresh directory, with its state file beside it.
class TSimCopy {
 public:
  TSimCopy(const std::filesystem::path& built, const std::string& iniName, const std::string& ini)
      : Library_(Dir_.path() / built.filename()), Ini_(Dir_.path() / iniName) {
    std::filesystem::copy_file(built, Library_);
    testsupport::WriteFile(Ini_, ini);
  }
  std::string Library() const { return Library_.string(); }
  std::optional<std::string> Value(const std::string& section, const std::string& key) const {
    return testsupport::IniValue(testsupport::ReadFile(Ini_), section, key);
  }

 private:
  testsupport::TempDir Dir_;
  std::filesystem::path Library_;
  std::filesystem::path Ini_;
};

// The bytes of a text output buffer up to its first 0 byte.
std::string Text(const std::string& buffer) {
  return buffer.substr(0, buffer.find('\0'));
}

TEST(DriverHostTest, CarriesOutTheSimulatedLibrarysCalls) {
  TSimCopy sim(DOORLOCK_HAND_SIM, "HandSim.ini",
               "[Hand]\nNumber=4567\nFailedNumber=88\n[Result]\nIssueHand=9\n");
  TDriverHost host(HostSetup(sim.Library()));
  host.Start();
  EXPECT_THAT(host.SimulatedDevice(), HasSubstr("simulated hand tag encoder"));

  TDriverCallResult read = host.Call("ReadHand");
  ASSERT_TRUE(read.Returned) << read.Failure;
  EXPECT_EQ(read.Status, 0);
  ASSERT_EQ(read.Outputs.size(), 1u);
  // The buffer comes back whole, as the library left it.
  EXPECT_EQ(read.Outputs[0].size(), static_cast<std::size_t>(HANDTAG_BUFFER_SIZE));
  EXPECT_EQ(Text(read.Outputs[0]), "4567");

  TDriverCallResult issue = host.Call("IssueHand");
  ASSERT_TRUE(issue.Returned) << issue.Failure;
  EXPECT_EQ(issue.Status, 9);
  EXPECT_EQ(Text(issue.Outputs.at(0)), "88");

  // The calls reach the library beside its state file, which they change.
  ASSERT_TRUE(host.Call("HandOpenPort").Returned);
  EXPECT_EQ(sim.Value("Port", "IsOpen"), "1");
  EXPECT_EQ(sim.Value("Last", "Operation"), "IssueHand");

  // A stop lets the host end on its own.
  EXPECT_EQ(host.Stop(), "退出状态 0");
  EXPECT_FALSE(host.Running());
  EXPECT_EQ(host.Stop(), "");
}

// The encoder's functions take texts and integers as well as buffers: the inputs go in the
// order of the parameters, the outputs come back in theirs.
TEST(DriverHostTest, CarriesOutTheSimulatedEncodersCalls) {
  TSimCopy sim(DOORLOCK_ENCODER_SIM, "EncoderSim.ini", "[Card]\nNumber=1A2B3C4D\n");
  TDriverHost host(HostSetup(sim.Library(), 10s, "encoder", "编码器库"));
  // Bytes cross as they are, whatever their code page.
  const std::string data = "T0|R00-01-01|S0|N\xd5\xc5\xc8\xfd";

  TDriverCallResult issue = host.Call("IssueData", {data, std::int32_t{0}});
  ASSERT_TRUE(issue.Returned) << issue.Failure;
  EXPECT_EQ(issue.Status, 0);
  ASSERT_EQ(issue.Outputs.size(), 1u);
  EXPECT_EQ(Text(issue.Outputs[0]), "1A2B3C4D");

  TDriverCallResult read = host.Call("ReadData", {std::int32_t{0}});
  ASSERT_TRUE(read.Returned) << read.Failure;
  ASSERT_EQ(read.Outputs.size(), 2u);
  EXPECT_EQ(Text(read.Outputs[0]), data);
  EXPECT_EQ(Text(read.Outputs[1]), "1A2B3C4D");

  // Inputs that don't fit the function's parameters never reach it.
  TDriverCallResult wrong = host.Call("IssueData", {std::int32_t{0}, std::int32_t{0}});
  EXPECT_FALSE(wrong.Returned);
  EXPECT_THAT(wrong.Failure, HasSubstr("IssueData: input 1 should be a byte string"));
  TDriverCallResult missing = host.Call("CancelCard");
  EXPECT_THAT(missing.Failure, HasSubstr("CancelCard: input 1 should be an integer"));
  EXPECT_EQ(sim.Value("Card", "Data"), data);
}

TEST(DriverHostTest, CallsTheHostCantMakeFailAndTheHostCarriesOn) {
  struct TCase {
    const char* Name;
    std::string Function;
    std::vector<driverframe::TValue> Inputs;
    const char* Failure;
  };
  const TCase cases[] = {
      {"unknown function", "HandReset", {}, "no function HandReset"},
      {"absent optional function", "HandShowOptions", {}, "中找不到函数 HandShowOptions"},
      {"an input too many", "HandBeep", {std::int32_t{1}}, "1 inputs for 0 parameters"},
  };
  TDriverHost host(HostSetup(DOORLOCK_HOST_PROBE));
  host.Start();
  // What the library printed on standard output did not get in the way.
  EXPECT_EQ(host.SimulatedDevice(), "host probe");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDriverCallResult result = host.Call(c.Function, c.Inputs);
    EXPECT_FALSE(result.Returned);
    EXPECT_THAT(result.Failure, HasSubstr(c.Failure));
    TDriverCallResult beep = host.Call("HandBeep");
    EXPECT_TRUE(beep.Returned) << beep.Failure;
    EXPECT_EQ(beep.Status, 7);
  }

  // An output with no 0 byte comes back as it is, all of it.
  TDriverCallResult erase = host.Call("EraseHand");
  ASSERT_TRUE(erase.Returned) << erase.Failure;
  EXPECT_EQ(erase.Outputs.at(0), std::string(HANDTAG_BUFFER_SIZE, 'x'));
}

TEST(DriverHostTest, AWritePastTheBufferFailsTheCall) {
  TDriverHost host(HostSetup(DOORLOCK_HOST_PROBE_OVERRUN));
  TDriverCallResult erase = host.Call("EraseHand");
  EXPECT_FALSE(erase.Returned);
  EXPECT_THAT(erase.Failure, HasSubstr("EraseHand wrote past the end"));
  EXPECT_EQ(host.Call("HandBeep").Status, 7);
}

TEST(DriverHostTest, ALibraryThatDoesNotLoadEndsTheStartWithTheLoadersText) {
  struct TCase {
    const char* Name;
    std::string Library;
    std::string Message;
  };
  const std::string missing = "/nonexistent/libHandTag.so";
  const TCase cases[] = {
      {"no file", missing, std::string("无法加载") + kWhat + " " + missing + ": "},
      // The loader's probe has none of the hand-tag functions; the first required is named.
      {"missing function", DOORLOCK_LOADER_PROBE,
       std::string(kWhat) + " " + DOORLOCK_LOADER_PROBE + " 中找不到函数 HandOpenPort: "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDriverHost host(HostSetup(c.Library));
    try {
      host.Start();
      ADD_FAILURE() << "started";
    } catch (const ELibraryError& error) {
      EXPECT_THAT(error.what(), StartsWith(c.Message));
    }
    EXPECT_FALSE(host.Running());
    // A call fails with the same text rather than waiting on a host that isn't there.
    TDriverCallResult call = host.Call("HandBeep");
    EXPECT_FALSE(call.Returned);
    EXPECT_THAT(call.Failure, StartsWith(c.Message));
  }
}

// The host holds none of the server's descriptors, close-on-exec or not: a socket or file of
// the server's would otherwise stay open as long as a host lives.
TEST(DriverHostTest, TheHostHoldsNoneOfTheServersDescriptors) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);  // inheritable on purpose
  TDriverHost host(HostSetup(DOORLOCK_HOST_PROBE));
  host.Start();
  close(ends[1]);
  // With no writer left anywhere the read end reports the hang-up at once.
  pollfd readEnd{ends[0], POLLIN, 0};
  EXPECT_EQ(poll(&readEnd, 1, 0), 1);
  EXPECT_TRUE(readEnd.revents & POLLHUP);
  close(ends[0]);
}

TEST(DriverHostTest, AHostProgramThatCantStartIsReported) {
  TDriverHostSetup setup = HostSetup(DOORLOCK_HOST_PROBE);
  setup.Command.front() = "/nonexistent/doorlock_driver_host";
  TDriverHost host(setup);
  EXPECT_THROW(
      {
        try {
          host.Start();
        } catch (const ELibraryError& error) {
          EXPECT_THAT(error.what(), HasSubstr("/nonexistent/doorlock_driver_host"));
          throw;
        }
      },
      ELibraryError);
}

// A call that hangs, crashes or exits: the call fails saying which and how, the host is gone,
// and the next call is served by a new one.
TEST(DriverHostTest, ACallThatHangsCrashesOrExitsFailsAndTheNextCallIsServed) {
  const testsupport::TTestDeadline deadline(30s, "a call that hangs given up at its time-out");
  struct TCase {
    const char* Name;
    const char* Function;
    std::vector<std::string> Failure;
  };
  const TCase cases[] = {
      {"hangs", "ReadHand", {"函数 ReadHand 调用超时", "200 ms 内未返回", "已结束驱动宿主"}},
      {"crashes", "IssueHand", {"函数 IssueHand 调用中驱动宿主结束", "信号 6 (SIGABRT)"}},
      {"exits", "HandClosePort", {"函数 HandClosePort 调用中驱动宿主结束", "退出状态 3"}},
  };
  TDriverHost host(HostSetup(DOORLOCK_HOST_PROBE, 200ms));
  host.Start();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDriverCallResult result = host.Call(c.Function);
    EXPECT_FALSE(result.Returned);
    EXPECT_THAT(result.Failure, StartsWith(kWhat));
    for (const std::string& part : c.Failure) EXPECT_THAT(result.Failure, HasSubstr(part));
    EXPECT_FALSE(host.Running());

    TDriverCallResult next = host.Call("HandBeep");
    ASSERT_TRUE(next.Returned) << next.Failure;
    EXPECT_EQ(next.Status, 7);
    EXPECT_TRUE(host.Running());
  }
}

// A call may bring the calls that follow it: the host carries each out when the status before
// it meets its condition, in the same round trip, and the next call of it takes its reply. One
// that hangs, crashes or exits fails as that call alone would, the replies before it kept; one
// whose condition fails is never made; and a reply no call takes is dropped, never handed to
// another call.
TEST(DriverHostTest, CallsThatFollowInTheSameRoundTrip) {
  const testsupport::TTestDeadline deadline(30s,
                                            "a following call that hangs given up at its time-out");
  using driverframe::TFollowingCall;
  const TFollowingCall beepAfterSeven{"HandBeep", {}, 0xFFFFFFFFu, 7};
  const struct {
    const char* Name;
    TFollowingCall Then;
    // The next call's outcome: returned with status 7, or failed saying so.
    std::vector<std::string> Failure;
    bool NewHost;
  } cases[] = {
      {"returns", beepAfterSeven, {}, false},
      {"hangs", {"ReadHand", {}, 0xFFu, 7}, {"函数 ReadHand 调用超时", "200 ms 内未返回"}, true},
      {"crashes",
       {"IssueHand", {}, 0xFFu, 7},
       {"函数 IssueHand 调用中驱动宿主结束", "信号 6 (SIGABRT)"},
       true},
      {"exits",
       {"HandClosePort", {}, 0xFFu, 7},
       {"函数 HandClosePort 调用中驱动宿主结束", "退出状态 3"},
       true},
  };
  TDriverHost host(HostSetup(DOORLOCK_HOST_PROBE, 200ms));
  host.Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const int pid = host.Pid();
    const std::uint64_t frames = host.CallFrames();
    TDriverCallResult first = host.Call("HandBeep", {}, {c.Then});
    ASSERT_TRUE(first.Returned) << first.Failure;
    EXPECT_EQ(first.Status, 7);
    TDriverCallResult then = host.Call(c.Then.Function, c.Then.Inputs);
    EXPECT_EQ(host.CallFrames() - frames, 1u);
    if (c.Failure.empty()) {
      ASSERT_TRUE(then.Returned) << then.Failure;
      EXPECT_EQ(then.Status, 7);
    } else {
      EXPECT_FALSE(then.Returned);
      EXPECT_THAT(then.Failure, StartsWith(kWhat));
      for (const std::string& part : c.Failure) EXPECT_THAT(then.Failure, HasSubstr(part));
    }
    EXPECT_EQ(host.Running(), !c.NewHost);
    EXPECT_EQ(host.Call("HandBeep").Status, 7);
    EXPECT_EQ(host.Pid() != pid, c.NewHost);
  }

  // A condition the status does not meet: the call that would crash is not made.
  const int pid = host.Pid();
  EXPECT_EQ(host.Call("HandBeep", {}, {{"IssueHand", {}, 0xFFu, 0}}).Status, 7);
  EXPECT_EQ(host.Call("HandBeep").Status, 7);
  EXPECT_EQ(host.Pid(), pid);

  // The next call is not the one that followed: that reply is dropped, and the call gets its
  // own.
  EXPECT_EQ(host.Call("HandBeep", {}, {beepAfterSeven}).Status, 7);
  TDriverCallResult erase = host.Call("EraseHand");
  ASSERT_TRUE(erase.Returned) << erase.Failure;
  EXPECT_EQ(erase.Outputs.at(0), std::string(HANDTAG_BUFFER_SIZE, 'x'));
  EXPECT_EQ(host.Pid(), pid);

  // A call that fails in the host (a write past its buffer) is followed by nothing, whatever
  // the condition.
  TDriverHost overrun(HostSetup(DOORLOCK_HOST_PROBE_OVERRUN));
  overrun.Start();
  const int overrunPid = overrun.Pid();
  EXPECT_FALSE(overrun.Call("EraseHand", {}, {{"IssueHand", {}, 0u, 0}}).Returned);
  EXPECT_EQ(overrun.Call("HandBeep").Status, 7);
  EXPECT_EQ(overrun.Pid(), overrunPid);
}

// A slow load is allowed the start's own time (a DLL under wine may first make its prefix);
// without one, a call's. A start that runs out of it names the time and the setting it came
// from.
TEST(DriverHostTest, AStartIsAllowedItsOwnTimeOrElseACalls) {
  const testsupport::TTestDeadline deadline(60s, "a slow start given up at its allowance");
  const struct {
    const char* Name;
    std::chrono::milliseconds StartTimeout;
    const char* Setting;
    const char* Failure;  // empty: it starts
  } cases[] = {
      {"start allowance", 20s, "[Driver] StartSeconds", ""},
      {"start allowance too short", 200ms, "[Driver] StartSeconds",
       "在 200 ms ([Driver] StartSeconds) 内未加载手牌驱动库"},
      {"none", 0ms, "[Driver] CallTimeout", "在 100 ms ([Driver] CallTimeout) 内未加载"},
      {"no setting named", 0ms, "", "在 100 ms 内未加载"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDriverHostSetup setup = HostSetup(DOORLOCK_HOST_PROBE, 100ms);
    setup.StartTimeout = c.StartTimeout;
    setup.StartSetting = c.Setting;
    setup.Environment = {"PROBE_LOAD_MS=600"};
    const bool starts = std::string(c.Failure).empty();
    TDriverHost host(setup);
    if (starts) {
      EXPECT_NO_THROW(host.Start());
      EXPECT_EQ(host.Call("HandBeep").Status, 7);
    } else {
      EXPECT_THAT([&] { host.Start(); },
                  ::testing::ThrowsMessage<ELibraryError>(HasSubstr(c.Failure)));
    }
    EXPECT_EQ(host.Running(), starts);
  }
}

// A host that ended between two calls (killed from outside, say) is replaced before the next
// call is sent, even while a process its library started still holds the stream.
TEST(DriverHostTest, AHostThatEndedBetweenCallsIsReplacedBeforeTheNext) {
  const struct {
    const char* Name;
    bool Child;
  } cases[] = {{"alone", false}, {"its library's process holding the stream", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TempDir dir;
    TDriverHostSetup setup = HostSetup(DOORLOCK_HOST_PROBE, 10s);
    if (c.Child) setup.Environment = {"PROBE_CHILD_FILE=" + (dir.path() / "child").string()};
    TDriverHost host(setup);
    host.Start();
    const int first = host.Pid();
    const pid_t child = hostprocesses::PidIn(dir.path() / "child");
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(hostprocesses::Ends(first));

    auto call = std::async(std::launch::async, [&] { return host.Call("HandBeep"); });
    ASSERT_EQ(call.wait_for(5s), std::future_status::ready) << "the call waits on the old host";
    TDriverCallResult beep = call.get();
    ASSERT_TRUE(beep.Returned) << beep.Failure;
    EXPECT_EQ(beep.Status, 7);
    EXPECT_NE(host.Pid(), first);
    if (c.Child) {
      EXPECT_TRUE(hostprocesses::Ends(child));
    }
  }
}

// The host runs in its library's folder, however the library was named: a maker's library that
// reads ./its.ini reads the one beside it.
TEST(DriverHostTest, TheHostRunsInItsLibrarysFolder) {
  testsupport::TempDir dir;
  const std::filesystem::path folder = dir.path() / "编码器2";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(DOORLOCK_HOST_PROBE, folder / "libHandTag.so");
  const std::string relative = std::filesystem::relative(folder / "libHandTag.so").string();
  TDriverHostSetup setup =
      DriverHostSetup(std::filesystem::path(DOORLOCK_DRIVER_HOST).parent_path().string(), "hand",
                      relative, kWhat, 10s, 60s);
  setup.Environment = {"PROBE_FOLDER_FILE=" + (dir.path() / "folder").string()};
  TDriverHost host(setup);
  host.Start();
  EXPECT_EQ(testsupport::ReadFile(dir.path() / "folder"),
            std::filesystem::canonical(folder).string());
  EXPECT_EQ(host.Call("HandBeep").Status, 7);
}

// A library that starts a process of its own, which holds the host's stream open: a stop ends
// when the host has, a call in which the host crashes fails as one, and that process ends with
// the host.
TEST(DriverHostTest, WhatALibraryStartedEndsWithItsHostAndIsNotWaitedFor) {
  const testsupport::TTestDeadline deadline(30s, "a host's end, not its child's stream");
  const struct {
    const char* Name;
    std::function<std::string(TDriverHost&)> End;
    const char* Ended;
  } cases[] = {
      {"stop", [](TDriverHost& host) { return host.Stop(); }, "退出状态 0"},
      {"crash", [](TDriverHost& host) { return host.Call("IssueHand").Failure; },
       "调用中驱动宿主结束: 信号 6 (SIGABRT)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TempDir dir;
    TDriverHostSetup setup = HostSetup(DOORLOCK_HOST_PROBE, 10s);
    setup.Environment = {"PROBE_CHILD_FILE=" + (dir.path() / "child").string()};
    TDriverHost host(setup);
    host.Start();
    const pid_t child = hostprocesses::PidIn(dir.path() / "child");
    ASSERT_GT(child, 0);

    auto ended = std::async(std::launch::async, [&] { return c.End(host); });
    ASSERT_EQ(ended.wait_for(5s), std::future_status::ready)
        << "waits for the stream that the library's process holds";
    EXPECT_THAT(ended.get(), HasSubstr(c.Ended));
    EXPECT_FALSE(host.Running());
    EXPECT_TRUE(hostprocesses::Ends(child));
  }
}

// A host that does not end when told is killed once CallTimeout has passed.
TEST(DriverHostTest, AStopKillsAHostThatDoesNotEnd) {
  const testsupport::TTestDeadline deadline(30s, "a host that does not end killed at the stop");
  TDriverHost host(HostSetup(DOORLOCK_HOST_PROBE, 200ms));
  // After this call the library hangs when it is unloaded.
  ASSERT_EQ(host.Call("HandOpenPort").Status, 0);
  EXPECT_EQ(host.Stop(), "信号 9 (SIGKILL)");
  EXPECT_FALSE(host.Running());
}

}  // namespace
