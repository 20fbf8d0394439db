// The row of a kind whose driver comes from an optional driver library: one handler per
// request, connections closed after each, the driver installed over the library for the run.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "device/SharedLibrary.h"
#include "device/SimulatedDevice.h"
#include "log/LogFileUnit.h"
#include "protocol/KindRow.h"
#include "settings/AppPaths.h"

// Loads the library `fileName` (TDLL) from the installation folder, creates the driver
// (TDriver) over it and sets `reference` to it; the returned value uninstalls and frees both.
// A simulated library says so (AnnounceSimulatedDevice).
// Without the file the kind runs with no driver: one log line "未找到<what> <file>，本次运行没有
// 驱动", and an empty value. A file that can't be loaded raises ELibraryError.
template <typename TDLL, typename TDriver, typename TBase>
TInstalledDriver InstallLibraryDriver(const std::string& directory, const char* fileName,
                                      const char* what, TBase*& reference) {
  const std::string file = JoinPath(directory, fileName);
  if (!TSharedLibrary::Exists(file)) {
    LogLine(std::string("未找到") + what + " " + file + "，本次运行没有驱动");
    return {};
  }
  struct TInstalled {
    explicit TInstalled(TDLL library) : Library(std::move(library)), Driver(Library.Functions()) {}
    TDLL Library;
    TDriver Driver;
  };
  auto installed = std::make_shared<TInstalled>(TDLL::Load(directory));
  AnnounceSimulatedDevice(installed->Library.SimulatedDevice());
  reference = &installed->Driver;
  return TInstalledDriver(installed.get(), [installed, &reference](void*) mutable {
    reference = nullptr;
    installed.reset();
  });
}

// The row of such a kind: THandler per request, connections always closed, the driver
// (TDriver over TDLL, in `reference`) installed by InstallLibraryDriver.
template <typename THandler, typename TDLL, typename TDriver, typename TBase>
TKindRow LibraryKindRow(int32_t kind, const char* name, const char* title, const char* startLine,
                        int TSysOption::*portSetting, const char* fileName, const char* what,
                        TBase*& reference) {
  TKindRow row;
  row.Kind = kind;
  row.Name = name;
  row.Title = title;
  row.StartLine = startLine;
  row.PortSetting = portSetting;
  row.CreateHandler = [] { return std::make_unique<THandler>(); };
  row.KeepOpen = [] { return false; };
  row.HasDriver = [&reference] { return reference != nullptr; };
  row.ShowOptions = [&reference] {
    if (reference != nullptr) reference->ShowOptions();
  };
  row.InstallDriver = [fileName, what, &reference](const std::string& directory) {
    return InstallLibraryDriver<TDLL, TDriver>(directory, fileName, what, reference);
  };
  return row;
}
