// A library in a driver host as a device uses it: a failed call is logged and the next call
// starts a new host (after the device's own set-up); a library that keeps failing is restarted
// after a growing pause, meanwhile its calls fail at once with one log line; the function table
// routes each call and copies each output buffer back, never more than the buffer holds.
#include "device/HostedLibrary.h"

#include <HandTag.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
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

// The probe library (HostProbe.c): HandBeep returns 7, IssueHand crashes, ReadHand hangs,
// HandClosePort exits, EraseHand fills its buffer with no 0 byte.
class HostedLibraryTest : public ::testing::Test {
 protected:
  HostedLibraryTest()
      : Library_({{DOORLOCK_DRIVER_HOST, "hand", DOORLOCK_HOST_PROBE, kWhat}, {}, {}, kWhat, 300ms},
                 [this] { return Now_; }) {
    Library_.Start();
  }

  std::int32_t Beep() {
    TDriverCallResult result = Library_.Call("HandBeep", {});
    return result.Returned ? result.Status : kHostedCallFailed;
  }
  void Crash() { EXPECT_FALSE(Library_.Call("IssueHand", {}).Returned); }

  testsupport::LogCapture Log_;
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

TEST_F(HostedLibraryTest, ALibraryThatKeepsFailingWaitsLongerEachTimeAndSaysSoOnce) {
  Crash();
  Crash();  // the first restart is at once; this second failure in a row pauses 1 s
  Log_.Take();
  for (int i = 0; i < 3; ++i) {
    TDriverCallResult result = Library_.Call("HandBeep", {});
    EXPECT_FALSE(result.Returned);
    EXPECT_EQ(result.Failure, std::string("驱动宿主多次异常结束, 1 秒后重新启动; 在此之前") +
                                  kWhat + "的调用直接失败");
  }
  EXPECT_FALSE(Library_.Running());
  EXPECT_EQ(Log_.Take().size(), 1u);

  Now_ += 1s;
  Crash();  // restarted, and failed a third time: 2 s now
  Now_ += 1999ms;
  EXPECT_EQ(Beep(), kHostedCallFailed);
  Now_ += 1ms;
  // A call that returns ends the run of failures: the next failure restarts at once again.
  EXPECT_EQ(Beep(), 7);
  Crash();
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
