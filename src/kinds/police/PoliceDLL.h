// The police driver library: its C functions and the one place that loads them
// (PoliceGuest.dll with LoadLibrary on Windows, libPoliceGuest.so with dlopen elsewhere).
#pragma once

#include <cstdint>
#include <string>

#include "device/SharedLibrary.h"

// The police library's file name on this platform.
#ifdef _WIN32
inline constexpr const char* PoliceDLLFileName = "PoliceGuest.dll";
#else
inline constexpr const char* PoliceDLLFileName = "libPoliceGuest.so";
#endif

// The functions of the police library. Texts are NUL-terminated in the system code page;
// every output buffer is DriverBufferSize bytes, zero-filled before the call.
struct TPoliceFunctions {
  // Shows the library's own settings window modally; may be absent (then nullptr).
  int32_t(DRIVER_CALL* ShowOptions)() = nullptr;
  // The guest to report, its twelve values in twelve output buffers: 0 when there is one,
  // any other value for none.
  int32_t(DRIVER_CALL* GetGuest)(char* roomNo, char* enterTime, char* idCardTypeId, char* idCardNo,
                                 char* name, char* nationality, char* genderId, char* salutationId,
                                 char* countryCode, char* provinceCode, char* address,
                                 char* birthday) = nullptr;
};

// The loaded police library; unloads it when destroyed. Whoever uses its functions must be
// gone before it is.
class TPoliceDLL {
 public:
  // Loads the library from directory and resolves its functions,
  // GetGuest required. Raises ELibraryError naming the file or function.
  static TPoliceDLL Load(const std::string& directory);

  // The resolved functions.
  const TPoliceFunctions& Functions() const { return Functions_; }
  // Full path of the loaded file.
  const std::string& FileName() const { return Library_.FileName(); }
  // The line of a simulated library (empty for a maker's).
  std::string SimulatedDevice() const { return Library_.SimulatedDevice(); }

 private:
  TPoliceDLL() = default;

  TSharedLibrary Library_;
  TPoliceFunctions Functions_;
};
