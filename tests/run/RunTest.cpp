// The run: what it holds, built in one order and taken down in the reverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "LogEntries.h"
#include "TestSupport.h"
#include "kinds/door/DoorlockKind.h"
#include "kinds/door/DoorlockRunParts.h"
#include "kinds/door/EncoderLibrary.h"
#include "protocol/DeviceWorker.h"
#include "run/Run.h"

namespace {

namespace fs = std::filesystem;

// The record store of a door-lock run.
TDoorlockRecordManager& Store(TRun& run) {
  return dynamic_cast<TDoorlockRunParts&>(*run.Shared()).Store();
}

// The settings and lock options are read, the run's log is the process's, the record store is
// connected before any request's task runs on the worker, the driver comes with InstallDriver
// and opens the encoder port; taken down, the port is closed and the process's log is the one
// before the run again.
TEST(Run, BuildsInOrderAndTakesDownInReverse) {
  testsupport::TempDir dir;
  for (const char* file : {NewICDLLFileName, "Client.db"})
    fs::copy_file(fs::path(DOORLOCK_BIN_DIR) / file, dir.path() / file);
  testsupport::WriteFile(dir.path() / "Option.ini",
                         "[SysOption]\nDoorlockPortNo=9123\n[DoorlockOption]\nLoss=0\n");
  const auto encoderPort = [&dir] {
    return testsupport::IniValue(testsupport::ReadFile(dir.path() / "EncoderSim.ini"), "Port",
                                 "IsOpen")
        .value_or("");
  };
  testsupport::LogCapture before;
  std::string runLog;
  {
    TRun run(DoorlockKindRow(), TRunSetup(dir.dir()));
    EXPECT_EQ(run.Settings().Port(DoorlockKindRow().Port), 9123);
    EXPECT_FALSE(DoorlockDevice(run.Device()).Options().Loss);
    EXPECT_EQ(run.Device().Log(), &run.Log());
    runLog = run.Log().FileName();

    // The first task after the run's own finds the store connected.
    EXPECT_FALSE(run.Device().Worker().Run([&] { return Store(run).Standing().Failing; }));

    EXPECT_FALSE(run.Device().HasDriver());
    EXPECT_EQ(run.Device().State(), "no encoder driver");
    run.InstallDriver();
    EXPECT_TRUE(run.Device().HasDriver());
    EXPECT_EQ(run.Device().State(), "encoder port open");
    EXPECT_EQ(encoderPort(), "1");
  }
  EXPECT_EQ(encoderPort(), "0");
  // The run's lines are in its own log alone.
  EXPECT_TRUE(before.Lines().empty());
  const std::vector<std::string> lines = testsupport::LogEntryTexts(runLog);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "端口打开成功"), lines.end());
}

// An installation without its database file or encoder library: the store's connection has
// failed before the first task after the run's own (the connection is the worker's first
// task), the driver can't be installed (the door lock's library is required), and the run
// still comes down whole.
TEST(Run, AMissingEncoderLibraryRaisesAndTheRunStillComesDown) {
  testsupport::TempDir dir;
  testsupport::LogCapture before;
  {
    TRun run(DoorlockKindRow(), TRunSetup(dir.dir()));
    EXPECT_TRUE(run.Device().Worker().Run([&] { return Store(run).Standing().Failing; }));
    EXPECT_ANY_THROW(run.InstallDriver());
    EXPECT_FALSE(run.Device().HasDriver());
  }
  // The run's lines are in its own log alone.
  EXPECT_TRUE(before.Lines().empty());
}

// A task still queued on a further encoder's worker when the run ends finds the record store:
// the store goes only after the further devices' workers have finished. (A run that released
// it first would do so on the first device's worker, held here until then.)
TEST(Run, TheStoreOutlivesTheTasksQueuedOnFurtherDevices) {
  testsupport::TempDir dir;
  fs::create_directory(dir.path() / "desk2");
  testsupport::WriteFile(
      dir.path() / "Option.ini",
      "[SysOption]\nDoorlockPortNo=9123\n[Encoder2]\nPortNo=9124\nFolder=desk2\n");
  auto run = std::make_unique<TRun>(DoorlockKindRow(), TRunSetup(dir.dir()));
  run->PlaceDevices();
  ASSERT_EQ(run->Devices().size(), 2u);
  TRun* const ending = run.get();
  TDeviceWorker& first = run->Device().Worker();
  std::promise<void> letFirstGo;
  first.Post([held = letFirstGo.get_future().share()] { held.wait(); }, {});
  std::promise<void> runEnds;
  std::atomic<bool> storeFound{false};
  run->Devices()[1].Device->Worker().Post(
      [&, ends = runEnds.get_future().share()] {
        ends.wait();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (first.Waiting() == 0 && std::chrono::steady_clock::now() < deadline)
          std::this_thread::yield();
        letFirstGo.set_value();
        first.Run([] {});
        Store(*ending).Standing();
        storeFound = true;
      },
      {});
  runEnds.set_value();
  run.reset();
  EXPECT_TRUE(storeFound);
}

}  // namespace
