// One run of the program: what it holds, built in one order and taken down in the reverse.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "log/LogFileUnit.h"
#include "protocol/Device.h"
#include "protocol/KindRow.h"
#include "settings/SysOptionUnit.h"
#include "text/DateTime.h"

// Where a run lives and what it may be given in place of the system's.
struct TRunSetup {
  explicit TRunSetup(std::string directory = {}) : Directory(std::move(directory)) {}

  // The installation folder (the program's own): Option.ini, the driver libraries, the log,
  // the files of what the kind's devices share (the door lock's record store). Ends with its
  // separator.
  std::string Directory;
  // Option.ini of the installation folder when empty.
  std::string SettingsFile;
  // The present moment, for the log's entries, start times and history rows.
  TClock Clock = SystemNow;
};

class TRun {
 public:
  // Builds the run of the kind `row` in order: 1. the settings (Option.ini, with the kind's
  // port), 2. the day's log, handed to every part of the run that writes to it, 3. what the kind's
  // devices share, when the row has any (the door lock's record store), 4. the kind's device (its
  // options, its worker), 5. the shared parts connected as the worker's first task (requests
  // wait for it there, the listener does not; a failure is logged and the run goes on). The
  // driver comes with InstallDriver.
  TRun(const TKindRow& row, TRunSetup setup);
  // In reverse: the drivers uninstalled (the encoder port closed), the further devices and
  // their workers, the shared parts closed on the first device's worker, the device and its
  // worker, the log, the settings.
  ~TRun();
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

  // The kind's further devices as the settings place them (further encoders), each with its
  // worker, without a driver yet: what the listeners need to bind their ports. Raises when
  // the further devices' settings are wrong. Nothing when done already.
  void PlaceDevices();
  // 6. The kind's driver over its library in the installation folder; the door-lock driver
  // opens the encoder port. Then each further device's driver over the library in its own
  // folder (placing them first when PlaceDevices has not run). Raises when a library can't be
  // used (a further device's error names its section) or the further devices' settings are
  // wrong. `starting` is told before each device's driver starts (the service manager is told
  // how long that may take).
  void InstallDriver(const std::function<void()>& starting = {});

  const TKindRow& Row() const { return Row_; }
  const std::string& Directory() const { return Setup_.Directory; }
  TSysOption& Settings() { return *Settings_; }
  TLogFile& Log() { return *Log_; }
  // What the kind's devices share; null when the kind has nothing to share.
  TKindRunParts* Shared() { return Shared_.get(); }
  // The kind's first device.
  TDevice& Device() { return *Devices_.front().Device; }

  // One device of the run and where it is.
  struct TRunDevice {
    TDevicePlace Place;
    std::unique_ptr<TDevice> Device;
  };
  // Every device, the first one first; further ones once PlaceDevices has placed them.
  const std::vector<TRunDevice>& Devices() const { return Devices_; }
  // The port a device is served on: the kind's port setting for the first, as the settings
  // hold it now; its own for a further one.
  int Port(const TRunDevice& device) const;

 private:
  // Builds a device of the kind at `place`, its worker's log lines named after it.
  void AddDevice(TDevicePlace place);

  const TKindRow& Row_;
  TRunSetup Setup_;
  std::unique_ptr<TSysOption> Settings_;
  std::unique_ptr<TLogFile> Log_;
  std::unique_ptr<TKindRunParts> Shared_;
  std::vector<TRunDevice> Devices_;
  bool Placed_ = false;
};
