// The lock maker's card encoder library: its six C functions and the one place that loads
// them (NewICdll.dll with LoadLibrary on Windows, libNewICdll.so with dlopen elsewhere).
#pragma once

#include <cstdint>
#include <string>

#include "device/DriverBuffer.h"
#include "device/SharedLibrary.h"

// The library's calling convention: stdcall on Windows, the platform's C convention elsewhere.
#define NEWIC_CALL DRIVER_CALL

// The encoder library's file name on this platform.
#ifdef _WIN32
inline constexpr const char* NewICDLLFileName = "NewICdll.dll";
#else
inline constexpr const char* NewICDLLFileName = "libNewICdll.so";
#endif

// The size of every text buffer handed to the library.
inline constexpr std::size_t NewICBufferSize = DriverBufferSize;

// The six functions of the encoder library. Texts are NUL-terminated in the system code
// page; output buffers are NewICBufferSize bytes; the trailing flag is always 1.
struct TNewICFunctions {
  // Opens the encoder port; 0 when open, any other 32-bit value is a failure code.
  int32_t(NEWIC_CALL* OpenPort)() = nullptr;
  // Closes the encoder port; the result means nothing.
  int32_t(NEWIC_CALL* ClosePort)() = nullptr;
  // Sounds the buzzer; the result means nothing.
  int32_t(NEWIC_CALL* BeepNow)() = nullptr;
  // Writes a card with the data string; the card number comes back as hexadecimal text.
  int32_t(NEWIC_CALL* IssueData)(const char* data, char* cardNo, int32_t flag) = nullptr;
  // Reads the card: a content text and the card number as hexadecimal text.
  int32_t(NEWIC_CALL* ReadData)(char* content, char* cardNo, int32_t flag) = nullptr;
  // Erases the card on the encoder; the buffer is the library's scratch area.
  int32_t(NEWIC_CALL* CancelCard)(char* buffer, int32_t flag) = nullptr;
};

// The encoder library or one of its functions could not be loaded. The text names the file
// and carries the loader's own reason.
using ENewICDLLError = ELibraryError;

// The loaded encoder library; unloads it when destroyed. Whoever uses its functions must be
// gone before it is.
class TNewICDLL {
 public:
  // Loads the library from directory (with or without a trailing separator) and resolves all
  // six functions. Raises ENewICDLLError.
  static TNewICDLL Load(const std::string& directory);

  // The resolved functions.
  const TNewICFunctions& Functions() const { return Functions_; }
  // Full path of the loaded file.
  const std::string& FileName() const { return Library_.FileName(); }
  // The line of a simulated library (empty for a maker's).
  std::string SimulatedDevice() const { return Library_.SimulatedDevice(); }

 private:
  TNewICDLL() = default;

  TSharedLibrary Library_;
  TNewICFunctions Functions_;
};
