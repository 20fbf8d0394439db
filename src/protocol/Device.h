// One device of a run: an interface kind's driver over its library, the worker thread that
// every call on it runs on, and the one way an operation reaches it (Queue). A run holds its
// devices as values; nothing about a device is process-wide.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "log/LogFileUnit.h"
#include "protocol/DeviceWorker.h"
#include "protocol/OperationQueue.h"
#include "settings/SysOptionUnit.h"
#include "text/DateTime.h"

// What a kind's devices of one run share (the door lock's record store), built by the run
// from the kind's row before its first device and given to each. The run connects it as the
// first device's worker's first task and destroys it on that worker, after the further
// devices' workers have ended.
class TKindRunParts {
 public:
  TKindRunParts() = default;
  virtual ~TKindRunParts() = default;
  TKindRunParts(const TKindRunParts&) = delete;
  TKindRunParts& operator=(const TKindRunParts&) = delete;

  // Runs on the first device's worker before any request's task; a failure is the parts' to
  // log, the run goes on.
  virtual void Connect() = 0;
};

// Where one device of a run is, as the settings place it.
struct TDevicePlace {
  // 1 for the kind's first device (its port setting, the installation folder, the kind's own
  // options); 2, 3, ... for further ones.
  int Number = 1;
  // How the log, the status and the windows name a further device ("Encoder2"); empty for
  // the first.
  std::string Name;
  // The port its listener serves; the kind's first device has none here, its port is the
  // kind's port setting as the settings hold it when its listener starts.
  int Port = 0;
  // Its folder: its driver library and the files that library reads. Ends with its separator.
  std::string Directory;
  // The settings section of its own options; empty: the kind's own.
  std::string OptionsSection;
};

// What a run hands each device it builds; everything referred to outlives the device.
struct TDeviceNeeds {
  // The device's folder: its driver library (the installation folder for a kind's first
  // device).
  std::string Directory;
  // Which of the kind's devices it is, its name and its options' section.
  int Number = 1;
  std::string Name;
  std::string OptionsSection;
  // The settings file (Option.ini), which also holds the door lock's own options.
  std::string SettingsFile;
  // The run's settings.
  const TSysOption* Settings = nullptr;
  // What the kind's devices of the run share (the kind row's CreateRunParts); null: nothing.
  TKindRunParts* Shared = nullptr;
  // The present moment, for start times and history rows.
  TClock Clock = SystemNow;
  // The run's log; null: none.
  const TLogFile* Log = nullptr;
};

class TDevice {
 public:
  // Writes its log lines to `log` (null: none), which outlives it.
  explicit TDevice(const TLogFile* log = nullptr) : Log_(log) {}
  // Stops the worker after the tasks already queued; uninstall the driver before.
  virtual ~TDevice() = default;
  TDevice(const TDevice&) = delete;
  TDevice& operator=(const TDevice&) = delete;

  // Where the device and its driver write their log lines; null: nowhere.
  const TLogFile* Log() const { return Log_; }
  // The one thread that runs this device's requests and every call on its driver.
  TDeviceWorker& Worker() { return Worker_; }

  // Loads the kind's driver library from the installation folder and installs the driver.
  // Raises when the library can't be used; a kind whose library is optional logs its absence
  // and runs without a driver.
  virtual void Install() = 0;
  // Uninstalls the driver and frees its library; nothing without one.
  virtual void Uninstall() = 0;
  // Whether a driver is installed.
  virtual bool HasDriver() const = 0;

  // Queues the kind's work on the worker by the one rule for every front end
  // (QueueOperation): the wait limit is the run's QueueTimeout, measured by QueueClock.
  template <typename TOutcome, typename TCarryOut>
  void Queue(TCarryOut carryOut, std::function<void(TOutcome)> done, TTakeUp takeUp = {}) {
    TQueueRules rules;
    rules.Limit = QueueLimit();
    rules.Clock = QueueClock;
    rules.Log = Log_;
    QueueOperation<TOutcome>(Worker_, std::move(rules), std::move(carryOut), std::move(done),
                             std::move(takeUp));
  }
  // The clock queue waits are measured by.
  std::function<std::chrono::steady_clock::time_point()> QueueClock = [] {
    return std::chrono::steady_clock::now();
  };
  // The device's state in a few words for the service's status ("encoder port open"), safe to
  // ask from any thread; empty: nothing to say.
  virtual std::string State() const { return {}; }
  // The record store the device keeps its records in, in a few words for the service's status
  // ("store working, 2 pending writes"), safe to ask from any thread; empty: it keeps none.
  virtual std::string StoreState() const { return {}; }
  // The driver's own settings window; does nothing without a driver.
  virtual void ShowOptions() {}

 protected:
  // How long an operation may wait for the worker (the run's QueueTimeout); zero: no limit.
  virtual std::chrono::seconds QueueLimit() const { return std::chrono::seconds(0); }

 private:
  const TLogFile* Log_;
  TDeviceWorker Worker_;
};
