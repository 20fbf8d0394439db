// Where a driver library runs in a host process: which file is the library, and the command
// that starts a host for it. A native library runs in doorlock_driver_host beside the program;
// a Windows library (a maker's DLL) runs in the Windows build of the host under wine.
#pragma once

#include <chrono>
#include <string>
#include <vector>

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

// Where the wine loaders are looked for, for each machine in order: a path, or a bare name
// looked for on PATH.
struct TWineLoaders {
  std::vector<std::string> X86;
  std::vector<std::string> X64;
};

// Debian's loaders where they are installed (/usr/lib/wine/wine for 32-bit programs,
// /usr/lib/wine/wine64 for 64-bit ones); elsewhere the loaders on PATH: wine, and for 64-bit
// programs wine64 before it.
TWineLoaders DefaultWineLoaders();

// An absolute path as a Windows program under wine sees it, on the Z: drive that holds the
// whole file system: "/opt/hotel/NewICdll.dll" gives "Z:\opt\hotel\NewICdll.dll".
std::string WinePath(const std::string& path);

// How to start a host for `library` (a kind's file as DriverLibraryFile chose it) of the kind
// `kind` ("encoder", "hand", "member", "police"), called `what` in messages, each call given
// `callTimeout`; a host under wine is given `wineStartTimeout` ([Driver] StartSeconds: a cold
// prefix is made first), never less than a call, to load the library, a native host a call's
// time. The setting the start's time comes from is named when it runs out. The host programs are
// looked for in `programDirectory`. Every host runs in the library's own folder (where a maker's
// library looks for its settings and the libraries it needs), so that the libraries of two encoders
// each read their own folder's files.
//
// A Windows library runs in the Windows host of its machine (doorlock_driver_host32.exe or
// doorlock_driver_host64.exe) under the wine loader of that machine, with wine's own messages
// off; the server's WINEPREFIX is the host's. Raises ELibraryError naming
// what is missing, and how to install it, when there is no loader or no Windows host for the
// library's machine, and for a library of another machine.
TDriverHostSetup DriverHostSetup(const std::string& programDirectory, const std::string& kind,
                                 const std::string& library, const std::string& what,
                                 std::chrono::milliseconds callTimeout,
                                 std::chrono::milliseconds wineStartTimeout,
                                 const TWineLoaders& loaders = DefaultWineLoaders());
