// Where a driver library runs in a host process: which file is the library, and the command
// that starts a host for it. A native library runs in doorlock_driver_host beside the program;
// a Windows library (a maker's DLL) runs in the Windows build of the host under wine.
#pragma once

#include <chrono>
#include <string>

#include "device/DriverHost.h"

// The machine a Windows library is built for, read from its PE header.
enum class TWindowsMachine { None, X86, X64, Other };

// The machine of the Windows library `file`; None when the file is no Windows library (or
// can't be read).
TWindowsMachine WindowsLibraryMachine(const std::string& file);

// A library's Windows file name from its file name on this platform: "libNewICdll.so" gives
// "NewICdll.dll"; a name already ending in .dll is kept.
std::string WindowsLibraryName(const std::string& fileName);

// The library file of a kind in `directory`: its file for this platform (libNewICdll.so) when
// it is there, otherwise its Windows file (NewICdll.dll) when `allowWindows` and that is there,
// otherwise the platform's file (which the loader then reports missing).
std::string DriverLibraryFile(const std::string& directory, const std::string& fileName,
                              bool allowWindows);

// How to start a host for `library` (a kind's file as DriverLibraryFile chose it) of the kind
// `kind` ("encoder", "hand", "member", "police"), called `what` in messages, each call given
// `callTimeout`. The host programs are looked for in `programDirectory`.
TDriverHostSetup DriverHostSetup(const std::string& programDirectory, const std::string& kind,
                                 const std::string& library, const std::string& what,
                                 std::chrono::milliseconds callTimeout);
