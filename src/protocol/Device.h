// One device of a run: an interface kind's driver over its library, the worker thread that
// every call on it runs on, and what the listener serving it asks after each request. A run
// holds its devices as values; nothing about a device is process-wide.
#pragma once

#include <memory>
#include <string>

#include "protocol/DeviceWorker.h"
#include "protocol/HandlerContract.h"
#include "settings/SysOptionUnit.h"
#include "text/DateTime.h"

class TDoorlockRecordManager;

// What a run hands each device it builds; everything referred to outlives the device.
struct TDeviceNeeds {
  // The installation folder: the driver library beside the program.
  std::string Directory;
  // The settings file (Option.ini), which also holds the door lock's own options.
  std::string SettingsFile;
  // The run's settings.
  const TSysOption* Settings = nullptr;
  // The run's record store, which its door-lock devices share; null: none.
  TDoorlockRecordManager* Store = nullptr;
  // The present moment, for start times and history rows.
  TClock Clock = SystemNow;
};

class TDevice {
 public:
  TDevice() = default;
  // Stops the worker after the tasks already queued; uninstall the driver before.
  virtual ~TDevice() = default;
  TDevice(const TDevice&) = delete;
  TDevice& operator=(const TDevice&) = delete;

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

  // A new handler for one request, over this device's driver and the run's parts.
  virtual std::unique_ptr<TMessageHandler> CreateHandler() = 0;
  // Asked after each request: leave the connection open for the next one?
  virtual bool KeepOpen() const { return false; }
  // The device's state in a few words for the service's status ("encoder port open"), safe to
  // ask from any thread; empty: nothing to say.
  virtual std::string State() const { return {}; }
  // The record store the device keeps its records in (the service's status reports on it);
  // null: none.
  virtual TDoorlockRecordManager* Store() const { return nullptr; }
  // The driver's own settings window; does nothing without a driver.
  virtual void ShowOptions() {}

 private:
  TDeviceWorker Worker_;
};
