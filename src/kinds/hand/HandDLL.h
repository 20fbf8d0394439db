// The hand-tag driver library: its C functions and the one place that loads them (HandTag.dll
// with LoadLibrary on Windows, libHandTag.so with dlopen elsewhere).
#pragma once

#include <cstdint>
#include <string>

#include "device/SharedLibrary.h"

// The hand-tag library's file name on this platform.
#ifdef _WIN32
inline constexpr const char* HandDLLFileName = "HandTag.dll";
#else
inline constexpr const char* HandDLLFileName = "libHandTag.so";
#endif

// The functions of the hand-tag library. Each returns 0 for success and any other value for
// a failure; texts are NUL-terminated in the system code page; every output buffer is
// DriverBufferSize bytes, zero-filled before the call.
struct THandFunctions {
  // Shows the library's own settings window modally; may be absent (then nullptr).
  int32_t(DRIVER_CALL* ShowOptions)() = nullptr;
  // Opens the encoder's port.
  int32_t(DRIVER_CALL* OpenPort)() = nullptr;
  // Sounds the encoder's buzzer.
  int32_t(DRIVER_CALL* Beep)() = nullptr;
  // Closes the encoder's port.
  int32_t(DRIVER_CALL* ClosePort)() = nullptr;
  // Writes a new tag; its number comes back in handNo (also on a failure, when known).
  int32_t(DRIVER_CALL* IssueHand)(char* handNo) = nullptr;
  // Reads the tag on the encoder; its number comes back in handNo.
  int32_t(DRIVER_CALL* ReadHand)(char* handNo) = nullptr;
  // Cancels the tag on the encoder; its number comes back in handNo.
  int32_t(DRIVER_CALL* EraseHand)(char* handNo) = nullptr;
};

// The loaded hand-tag library; unloads it when destroyed. Whoever uses its functions must be
// gone before it is.
class THandDLL {
 public:
  // Loads the library from directory and resolves its functions,
  // every one but ShowOptions required. Raises ELibraryError naming the file or function.
  static THandDLL Load(const std::string& directory);

  // The resolved functions.
  const THandFunctions& Functions() const { return Functions_; }
  // Full path of the loaded file.
  const std::string& FileName() const { return Library_.FileName(); }
  // The line of a simulated library (empty for a maker's).
  std::string SimulatedDevice() const { return Library_.SimulatedDevice(); }

 private:
  THandDLL() = default;

  TSharedLibrary Library_;
  THandFunctions Functions_;
};
