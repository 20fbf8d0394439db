// What the host does by interface kind, in one row that the kind's own units supply: the host
// reads only the rows, so a kind is added in one place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "protocol/HandlerContract.h"
#include "settings/SysOptionUnit.h"

// A kind's driver installed for the run; destroying it uninstalls and frees the driver. Empty
// when the kind runs without one.
using TInstalledDriver = std::shared_ptr<void>;

struct TKindRow {
  // 1 door lock, 2 police guest registration, 3 member card, 4 hand tag.
  int32_t Kind = 0;
  // The kind's name on the command line ("door", "police", "member", "hand").
  const char* Name = "";
  // Window caption and application title.
  const char* Title = "";
  // Shown when the listener starts.
  const char* StartLine = "";
  // The setting that holds the kind's listening port.
  int TSysOption::*PortSetting = nullptr;
  // A new handler for one request.
  std::function<std::unique_ptr<TMessageHandler>()> CreateHandler;
  // Asked after each request: leave the connection open for the next one?
  std::function<bool()> KeepOpen;
  // Told the error's text when an answer the client had not yet taken when its request ended
  // could not be delivered; the kind's rule for a failed answer write. Empty: dropped.
  std::function<void(const std::string&)> WriteFailed;
  // The device's state in a few words for the service's status ("encoder port open"), safe to
  // ask from any thread while the driver is installed; empty: nothing to say.
  std::function<std::string()> DeviceState;
  // Whether the kind's driver reference is set.
  std::function<bool()> HasDriver;
  // The driver's own settings window; does nothing without a driver.
  std::function<void()> ShowOptions;
  // The main window's Test action, which the kind's windows set; empty until then.
  std::function<void()> Test;
  // Loads the kind's driver library from the installation folder and installs the driver.
  // Raises when the library can't be used; a kind whose library is optional logs its absence
  // and returns an empty value.
  std::function<TInstalledDriver(const std::string& directory)> InstallDriver;
};
