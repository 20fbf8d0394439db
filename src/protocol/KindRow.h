// What the run knows of an interface kind, in one row that the kind's own units supply: the
// run reads only the rows, so a kind is added in one place.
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
  // The key in [SysOption] of the kind's listening port and its default ("HandPortNo", 8886).
  TPortKey Port;
  // The file name of the kind's driver library on this platform, beside the program, and
  // what it is in log lines ("手牌驱动库").
  const char* Library = "";
  const char* LibraryWhat = "";
  // What the kind's devices of one run share, over the installation folder `directory` and
  // the settings file, logging to the run's `log`; empty: nothing (no file is made, nothing
  // connected).
  std::function<std::unique_ptr<TKindRunParts>(
      const std::string& directory, const std::string& settingsFile, const TLogFile* log)>
      CreateRunParts;
  // A device of the kind over the run's parts, its driver not yet installed.
  std::function<std::unique_ptr<TDevice>(const TDeviceNeeds&)> CreateDevice;
  // The kind's further devices as the settings file `settingsFile` places them, beside the
  // first on `firstPort` in the installation folder `directory`; empty: the kind has one.
  // Raises std::runtime_error naming the section when the settings are wrong.
  std::function<std::vector<TDevicePlace>(const std::string& settingsFile,
                                          const std::string& directory, int firstPort)>
      FurtherDevices;
  // What one of several devices of the kind is called where they are listed ("编码器"), and
  // the settings section of the first one's own options ("DoorlockOption").
  const char* DeviceWhat = "";
  const char* OptionsSection = "";
};
