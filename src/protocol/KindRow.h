// What the host knows of an interface kind, in one row that the kind's own units supply: the
// host reads only the rows, so a kind is added in one place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/Device.h"
#include "settings/SysOptionUnit.h"

struct TKindRow {
  // 1 door lock, 2 police guest registration, 3 member card, 4 hand tag: the kind's number on
  // the command line.
  int32_t Kind = 0;
  // The kind's name on the command line ("door", "police", "member", "hand").
  const char* Name = "";
  // Window caption and application title.
  const char* Title = "";
  // Shown when the listener starts.
  const char* StartLine = "";
  // The setting that holds the kind's listening port.
  int TSysOption::*PortSetting = nullptr;
  // The file name of the kind's driver library on this platform, beside the program, and
  // what it is in log lines ("手牌驱动库").
  const char* Library = "";
  const char* LibraryWhat = "";
  // A device of the kind over the run's parts, its driver not yet installed.
  std::function<std::unique_ptr<TDevice>(const TDeviceNeeds&)> CreateDevice;
  // The kind's further devices as the settings file `settingsFile` places them, beside the
  // first on `firstPort` in the installation folder `directory`; empty: the kind has one.
  // Raises std::runtime_error naming the section when the settings are wrong.
  std::function<std::vector<TDevicePlace>(const std::string& settingsFile,
                                          const std::string& directory, int firstPort)>
      FurtherDevices;
};
