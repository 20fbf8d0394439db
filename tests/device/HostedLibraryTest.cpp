// A library in a driver host as a device uses it: a failed call is logged and the next call
// starts a new host (after the device's own set-up), as does a call after the host ended
// between calls; a library that keeps failing is restarted after a growing pause, meanwhile its
// calls fail at once with one log line per pause; the function table routes each call and
// copies each output buffer back, never more than the buffer holds.
#include "device/HostedLibrary.h"

#include <HandTag.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

#include "HostProcesses.h"
#include "LogCapture.h"
#include "TestDeadline.h"
#include "device/DriverBuffer.h"
#include "device/DriverLibrary.h"
#include "device/HostedFunctions.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const char* const kWhat = "手牌驱动库";

// The hand-tag header's function table, as a kind binds it.
DRIVER_LIBRARY(TProbeDLL, TProbeFunctions, HANDTAG_FUNCTIONS, "libHandTag.so", "手牌驱动库");

// A copy of the probe library (HostProbe.c): HandBeep returns 7, IssueHand crashes, ReadHand
// hangs, HandClosePort exits, EraseHand fills its buffer with no 0 byte.
class HostedLibraryTest : public ::testing::Test {
 protected:
  HostedLibraryTest()
      : Probe_(Copy()),
        Library_(
            {{DOORLOCK_DRIVER_HOST, "hand", Probe_, kWhat}, {}, {}, kWhat, 300ms},
            [this] { return Now_; }, {}, Log_.File()) {
    Library_.Start();
  }

  std::string Copy() {
    const std::filesystem::path copy = Dir_.path() / "libHandTag.so";
    std::filesystem::copy_file(DOORLOCK_HOST_PROBE, copy);
    return copy.string();
  }

  std::int32_t Beep() {
    TDriverCallResult result = Library_.Call("HandBeep", {});
    return result.Returned ? result.Status : kHostedCallFailed;
  }
  void Crash() { EXPECT_FALSE(Library_.Call("IssueHand", {}).Returned); }

  testsupport::LogCapture Log_;
  testsupport::TempDir Dir_;
  std::string Probe_;
  THostedLibrary::TClock::time_point Now_{};
  THostedLibrary Library_;
};

TEST(HostedLibraryPauseTest, GrowsFromNoneToAMinute) {
  const struct {
    int Failures;
    std::chrono::milliseconds Pause;
  } cases[] = {{0, 0ms},     {1, 0ms},     {2, 1000ms},  {3, 2000ms},
               {7, 32000ms}, {8, 60000ms}, {9, 60000ms}, {1000, 60000ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Failures);
    EXPECT_EQ(THostedLibrary::RestartPause(c.Failures), c.Pause);
  }
}

TEST_F(HostedLibraryTest, AFailedCallIsLoggedAndTheNextStartsANewHostAfterTheSetUp) {
  const testsupport::TTestDeadline deadline(30s, "a hung call given up at its time-out");
  int setUps = 0;
  Library_.AfterRestart = [&] {
    ++setUps;
    // The set-up's own calls go to the new host.
    EXPECT_EQ(Beep(), 7);
  };
  Log_.Take();
  Crash();
  EXPECT_FALSE(Library_.Running());
  std::vector<std::string> lines = Log_.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("IssueHand"));

  EXPECT_EQ(Beep(), 7);
  EXPECT_EQ(setUps, 1);
  EXPECT_THAT(Log_.Take(), ElementsAre(std::string("已重新启动驱动宿主: ") + kWhat));

  // A hang is the same: the call fails within the time-out, the next is served.
  EXPECT_FALSE(Library_.Call("ReadHand", {}).Returned);
  EXPECT_EQ(Beep(), 7);
  EXPECT_EQ(setUps, 2);
}

std::string PauseText(int seconds) {
  return "驱动宿主多次异常结束, " + std::to_string(seconds) + " 秒后重新启动; 在此之前" + kWhat +
         "的调用直接失败";
}

TEST_F(HostedLibraryTest, ALibraryThatKeepsFailingWaitsLongerEachTimeAndSaysSoOncePerPause) {
  // The device's set-up after each restart returns, which ends no run of failures.
  Library_.AfterRestart = [this] { EXPECT_EQ(Beep(), 7); };
  Crash();
  Crash();  // the first restart is at once; this second failure in a row pauses 1 s
  Log_.Take();
  for (int i = 0; i < 3; ++i) {
    TDriverCallResult result = Library_.Call("HandBeep", {});
    EXPECT_FALSE(result.Returned);
    EXPECT_EQ(result.Failure, PauseText(1));
  }
  EXPECT_FALSE(Library_.Running());
  EXPECT_EQ(Log_.Take().size(), 1u);

  Now_ += 1s;
  Crash();  // restarted, and failed a third time: 2 s now, said once again
  Log_.Take();
  EXPECT_EQ(Beep(), kHostedCallFailed);
  EXPECT_EQ(Beep(), kHostedCallFailed);
  EXPECT_THAT(Log_.Take(), ElementsAre(PauseText(2)));
  Now_ += 1999ms;
  EXPECT_EQ(Beep(), kHostedCallFailed);
  Now_ += 1ms;
  // A call that returns ends the run of failures: the next failure restarts at once again.
  EXPECT_EQ(Beep(), 7);
  Crash();
  EXPECT_EQ(Beep(), 7);
}

// A restart whose host does not start is a failure too: the next waits its pause rather than
// every call trying a new host.
TEST_F(HostedLibraryTest, ARestartThatFailsCountsAsAFailure) {
  Crash();
  std::filesystem::rename(Probe_, Probe_ + ".away");
  TDriverCallResult restart = Library_.Call("HandBeep", {});
  EXPECT_FALSE(restart.Returned);
  EXPECT_THAT(restart.Failure, HasSubstr("无法加载"));
  std::filesystem::rename(Probe_ + ".away", Probe_);
  EXPECT_EQ(Library_.Call("HandBeep", {}).Failure, PauseText(1));
  Now_ += 1s;
  EXPECT_EQ(Beep(), 7);
}

// Calls the host refused (no such function, inputs that don't fit) are no failures of the
// host: a crash after them is restarted at once.
TEST_F(HostedLibraryTest, CallsTheHostRefusesAreNoFailures) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_THAT(Library_.Call("HandReset", {}).Failure, HasSubstr("no function HandReset"));
    EXPECT_THAT(Library_.Call("HandBeep", {std::int32_t{1}}).Failure,
                HasSubstr("1 inputs for 0 parameters"));
  }
  Crash();
  EXPECT_EQ(Beep(), 7);
}

// A host that ended since the last call (killed from outside, say) is replaced before the next
// call, with the device's set-up, and the log says how it ended.
TEST_F(HostedLibraryTest, AHostThatEndedBetweenCallsIsReplacedBeforeTheNext) {
  int setUps = 0;
  Library_.AfterRestart = [&] { ++setUps; };
  const int first = Library_.Pid();
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_TRUE(hostprocesses::Ends(first));
  Log_.Take();

  EXPECT_EQ(Beep(), 7);
  EXPECT_EQ(setUps, 1);
  EXPECT_NE(Library_.Pid(), first);
  EXPECT_THAT(Log_.Take(),
              ElementsAre(std::string(kWhat) + "的驱动宿主在两次调用之间已结束 (信号 9 (SIGKILL))",
                          std::string("已重新启动驱动宿主: ") + kWhat));
}

// A host that ended between calls is a failure of the library like a crash in a call: that
// end and a crash in the call after it are two in a row, and the next call waits the pause,
// said once in the log, rather than a new host every call.
TEST_F(HostedLibraryTest, AHostThatEndedBetweenCallsCountsAsAFailure) {
  const int first = Library_.Pid();
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_TRUE(hostprocesses::Ends(first));
  Crash();  // the host that ended is replaced at once, and that one crashes
  Log_.Take();

  for (int i = 0; i < 2; ++i) EXPECT_EQ(Library_.Call("HandBeep", {}).Failure, PauseText(1));
  EXPECT_THAT(Log_.Take(), ElementsAre(PauseText(1)));
  EXPECT_FALSE(Library_.Running()) << "no host started during the pause";
  Now_ += 1s;
  EXPECT_EQ(Beep(), 7);
}

TEST_F(HostedLibraryTest, AfterAStopCallsFailAndStartNoHost) {
  EXPECT_EQ(Beep(), 7);
  Library_.Stop();
  TDriverCallResult result = Library_.Call("HandBeep", {});
  EXPECT_FALSE(result.Returned);
  EXPECT_EQ(result.Failure, std::string(kWhat) + "的驱动宿主已停止");
  EXPECT_FALSE(Library_.Running());
}

TEST_F(HostedLibraryTest, TheTableRoutesTheCallsTheLibraryHasAndKeepsToTheBuffer) {
  const testsupport::TTestDeadline deadline(30s, "a hung call given up at its time-out");
  TProbeFunctions functions = HostedFunctions<TProbeFunctions>(Library_);
  // The probe leaves out HandShowOptions: its slot stays empty.
  EXPECT_FALSE(functions.ShowOptions);
  ASSERT_TRUE(functions.Beep);
  EXPECT_EQ(functions.Beep(), 7);

  // A buffer filled with no 0 byte arrives whole, and nothing past its end is written.
  TDriverBuffer buffer;
  EXPECT_EQ(functions.EraseHand(buffer.data()), 0);
  EXPECT_TRUE(buffer.Intact());
  EXPECT_EQ(BufferText(buffer), std::string(HANDTAG_BUFFER_SIZE, 'x'));

  // A hung call answers as a failed one.
  TDriverBuffer read;
  EXPECT_EQ(functions.ReadHand(read.data()), kHostedCallFailed);
  EXPECT_EQ(functions.Beep(), 7);
}

}  // namespace
