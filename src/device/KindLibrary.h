// A kind's driver library as the run's settings place it ([Driver] Host): loaded into the
// server (inline), or run in a driver host process of its own (process), where a hang or crash
// in it ends only the host. Either way the driver calls the same function table.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "device/CallSequence.h"
#include "device/DriverHostCommand.h"
#include "device/HostedFunctions.h"
#include "device/HostedLibrary.h"
#include "library/SharedLibrary.h"
#include "settings/AppPaths.h"
#include "settings/SysOptionUnit.h"
#include "text/CodePage.h"

// The library file a kind uses from `directory`: its file for this platform, or in place of it
// a Windows library (NewICdll.dll) when the library runs in a host.
template <typename TDLL>
std::string KindLibraryFile(const std::string& directory, const TSysOption& settings) {
  return DriverLibraryFile(directory, TDLL::File,
                           settings.DriverHost == TSysOption::TDriverHost::Process);
}

template <typename TDLL>
class TKindLibrary {
 public:
  using TFunctions = typename TDLL::TFunctions;

  // Loads the library of the kind `hostKind` ("encoder", "hand", ...) from `directory` where
  // the settings place it; a host is the program's own, beside it, and makes each of the
  // driver's call sequences in one round trip. Raises ELibraryError with the loader's text (the
  // file, the missing function), for a Windows library that is to run inline, and for an
  // unknown CodePage. A host's failures and restarts are logged to `log` (null: nowhere).
  TKindLibrary(const std::string& directory, const std::string& hostKind,
               const TSysOption& settings, std::span<const TCallSequence> sequences = {},
               const TLogFile* log = nullptr)
      : CodeSet_(settings.DriverCodePage) {
    if (!CodeSet_.empty() && !codepage::KnownCodeSet(CodeSet_))
      throw ELibraryError("[Driver] CodePage=" + CodeSet_ + " 不是可用的代码页");
    const std::string file = KindLibraryFile<TDLL>(directory, settings);
    if (settings.DriverHost == TSysOption::TDriverHost::Inline) {
      if (WindowsLibraryMachine(file) != TWindowsMachine::None)
        throw ELibraryError(std::string(TDLL::What) + " " + file +
                            " 是 Windows 库, 只能在驱动宿主中运行 ([Driver] Host=process)");
      Inline_.emplace(TDLL::Load(directory));
      Functions_ = Inline_->Functions();
      return;
    }
    Hosted_ = std::make_unique<THostedLibrary>(
        DriverHostSetup(ExecutableDirectory(), hostKind, file, TDLL::What,
                        std::chrono::milliseconds(settings.DriverCallTimeoutMs),
                        std::chrono::milliseconds(settings.DriverStartTimeoutMs)),
        THostedLibrary::TClock::now, sequences, log);
    Hosted_->Start();
    Functions_ = HostedFunctions<TFunctions>(*Hosted_);
  }

  // The functions the driver calls.
  const TFunctions& Functions() const { return Functions_; }
  // The line of a simulated library (empty for a maker's).
  std::string SimulatedDevice() const {
    return Hosted_ ? Hosted_->SimulatedDevice() : Inline_->SimulatedDevice();
  }
  // The code set of the library's texts (empty: the system's).
  const std::string& CodeSet() const { return CodeSet_; }
  // The host that runs the library; null when it runs in the server.
  THostedLibrary* Hosted() const { return Hosted_.get(); }

 private:
  std::string CodeSet_;
  std::optional<TDLL> Inline_;
  std::unique_ptr<THostedLibrary> Hosted_;
  TFunctions Functions_;
};
