// The row of a kind whose driver comes from an optional driver library: connections closed
// after each request, the driver installed over the library for the run.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "device/DriverDevice.h"
#include "device/KindLibrary.h"
#include "device/SimulatedDevice.h"
#include "library/SharedLibrary.h"
#include "log/LogFileUnit.h"
#include "protocol/KindRow.h"
#include "settings/AppPaths.h"

// A device whose driver (TDriver over the library TDLL, seen as TBase) comes from an optional
// library file.
template <typename TDLL, typename TDriver, typename TBase>
class TLibraryDevice : public TDriverDevice<TBase> {
 public:
  TLibraryDevice(std::string directory, std::string hostKind, const TSysOption* settings,
                 const TLogFile* log = nullptr)
      : TDriverDevice<TBase>(log),
        Directory_(std::move(directory)),
        HostKind_(std::move(hostKind)),
        Settings_(settings) {}
  ~TLibraryDevice() override { Uninstall(); }

  // Loads the library from the installation folder, in the server or in a driver host as the
  // settings say, and creates the driver over it. A simulated library says so
  // (AnnounceSimulatedDevice). Without the file the kind runs with no driver: one log line
  // "未找到<what> <file>，本次运行没有驱动". A file that can't be loaded raises ELibraryError.
  void Install() override {
    const TSysOption settings = Settings_ != nullptr ? *Settings_ : TSysOption("");
    const std::string file = KindLibraryFile<TDLL>(Directory_, settings);
    if (!TSharedLibrary::Exists(file)) {
      LogLine(this->Log(), std::string("未找到") + TDLL::What + " " + file + "，本次运行没有驱动");
      return;
    }
    Installed_ = std::make_unique<TInstalled>(Directory_, HostKind_, settings, this->Log());
    AnnounceSimulatedDevice(Installed_->Library.SimulatedDevice(), this->Log());
    this->Driver_ = &Installed_->Driver;
  }
  void Uninstall() override {
    this->Driver_ = nullptr;
    Installed_.reset();
  }

 protected:
  std::chrono::seconds QueueLimit() const override {
    return std::chrono::seconds(Settings_ != nullptr ? Settings_->QueueTimeout : 0);
  }

 private:
  struct TInstalled {
    TInstalled(const std::string& directory, const std::string& hostKind,
               const TSysOption& settings, const TLogFile* log)
        : Library(directory, hostKind, settings, {}, log),
          Driver(Library.Functions(), Library.CodeSet(), log) {}
    TKindLibrary<TDLL> Library;
    TDriver Driver;
  };
  std::string Directory_;
  std::string HostKind_;
  const TSysOption* Settings_;
  std::unique_ptr<TInstalled> Installed_;
};

// The row of such a kind: a TLibraryDevice of the library TDLL, its file and description as
// the library's binding states them.
template <typename TDLL, typename TDriver, typename TBase>
TKindRow LibraryKindRow(int32_t kind, const char* name, const char* title, const char* startLine,
                        TPortKey port) {
  TKindRow row;
  row.Kind = kind;
  row.Name = name;
  row.Title = title;
  row.StartLine = startLine;
  row.Port = port;
  row.Library = TDLL::File;
  row.LibraryWhat = TDLL::What;
  row.CreateDevice = [name](const TDeviceNeeds& needs) -> std::unique_ptr<TDevice> {
    return std::make_unique<TLibraryDevice<TDLL, TDriver, TBase>>(needs.Directory, name,
                                                                  needs.Settings, needs.Log);
  };
  return row;
}
