// The member-card driver library: its C functions and the one place that loads them
// (MemberCard.dll with LoadLibrary on Windows, libMemberCard.so with dlopen elsewhere).
#pragma once

#include <cstdint>
#include <string>

#include "device/SharedLibrary.h"

// The member-card library's file name on this platform.
#ifdef _WIN32
inline constexpr const char* MemberDLLFileName = "MemberCard.dll";
#else
inline constexpr const char* MemberDLLFileName = "libMemberCard.so";
#endif

// The functions of the member-card library. Each returns 0 for success and any other value
// for a failure; texts are NUL-terminated in the system code page; every output buffer is
// DriverBufferSize bytes, zero-filled before the call; channel is the card family (-1 the
// hotel's own member card, 11 the alliance card, or whatever the request carried).
struct TMemberFunctions {
  // Shows the library's own settings window modally; may be absent (then nullptr).
  int32_t(DRIVER_CALL* ShowOptions)() = nullptr;
  // Opens the device's port.
  int32_t(DRIVER_CALL* OpenPort)() = nullptr;
  // Closes the device's port.
  int32_t(DRIVER_CALL* ClosePort)() = nullptr;
  // Sounds the device's buzzer.
  int32_t(DRIVER_CALL* Beep)() = nullptr;
  // Writes a member card: its number and three further texts as the request gave them.
  int32_t(DRIVER_CALL* WriteMemberCard)(const char* cardNo, const char* text2, const char* text3,
                                        const char* text4, int32_t channel) = nullptr;
  // Reads the card on the device into five output buffers; readFlag is 1 or 0.
  int32_t(DRIVER_CALL* ReadMemberCard)(int32_t readFlag, char* cardNo, char* password,
                                       char* expireDate, char* guestName, char* score,
                                       int32_t channel) = nullptr;
  // Prints a text on the card with this number.
  int32_t(DRIVER_CALL* PrintMemberCard)(const char* cardNo, const char* printText) = nullptr;
};

// The loaded member-card library; unloads it when destroyed. Whoever uses its functions must
// be gone before it is.
class TMemberDLL {
 public:
  // Loads the library from directory and resolves its functions,
  // every one but ShowOptions required. Raises ELibraryError naming the file or function.
  static TMemberDLL Load(const std::string& directory);

  // The resolved functions.
  const TMemberFunctions& Functions() const { return Functions_; }
  // Full path of the loaded file.
  const std::string& FileName() const { return Library_.FileName(); }
  // The line of a simulated library (empty for a maker's).
  std::string SimulatedDevice() const { return Library_.SimulatedDevice(); }

 private:
  TMemberDLL() = default;

  TSharedLibrary Library_;
  TMemberFunctions Functions_;
};
