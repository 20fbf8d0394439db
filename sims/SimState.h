// The state file of a simulated driver library: read beside the library at every call,
// changed values written back atomically. Shared by every simulator; it needs nothing of the
// program the simulators stand beside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "SimIniFile.h"

// How a simulator exports its C functions: plain names (a .def file on Windows). The calling
// convention and the prototypes come from the library's header (drivers/), which every
// simulator includes, so a definition that differs from its header does not build.
#ifdef _WIN32
#define SIM_EXPORT extern "C" __declspec(dllexport)
#else
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The one function every simulator exports beside its device's: SimulatedDevice() hands the
// program the line it shows at start, so that no one takes the simulator for a device. A
// maker's library has no such function (SIM_UNMARKED builds a simulator without it, for tests).
// `call` is the library's calling convention macro.
#ifdef SIM_UNMARKED
#define SIM_SIMULATED_DEVICE(call, line)
#else
#define SIM_SIMULATED_DEVICE(call, line)          \
  SIM_EXPORT const char* call SimulatedDevice() { \
    return line;                                  \
  }
#endif

namespace sims {

// Status every simulator returns for a state file that can't be read, parsed or written.
inline constexpr int32_t kConfigError = 11;
// Size of every output buffer the simulators fill.
inline constexpr std::size_t kBufferSize = 256;

// One call at a time touches the state file of a library, a delay included.
std::mutex& StateMutex();

// A simulator's state file, loaded for one call.
class TSimState {
 public:
  // Reads the file of this name beside the library; a missing file is an empty one. False
  // when it can't be read or parsed.
  bool Load(const char* fileName);
  // Load, then the keys every device simulator shares: [Port] IsOpen, [Timing] DelayMs (read
  // into delayMs), [Counters] Beeps and Options. False when any is not a whole number.
  bool LoadDevice(const char* fileName, int32_t& delayMs);
  // Reads an integer key into value when present (a whole decimal number with an optional
  // sign within [low, high]); false when it is present and not such a number.
  bool Integer(const char* section, const char* key, int32_t& value, int64_t low = INT32_MIN,
               int64_t high = INT32_MAX) const;
  bool Integer(const char* section, const char* key, int64_t& value) const;
  // Reads a text key into value when present.
  void Text(const char* section, const char* key, std::string& value) const;
  // Changes a value; written by Save.
  void Set(const char* section, const char* key, const std::string& value);
  // Adds 1 to a 64-bit counter key; false when it is not a number or can't grow.
  bool Count(const char* section, const char* key);
  // Replaces the file with the changed text: a temporary file beside it, then a rename.
  bool Save() const;

 private:
  TSimIniFile File_;
  std::string Path_;
};

// Loads a simulator's state with `load`, applies `change` to its file and saves it: 0, or
// kConfigError when the file can't be read, changed or written.
template <typename TState, typename TLoad, typename TChange>
int32_t Change(TLoad load, TChange change) {
  std::lock_guard<std::mutex> lock(StateMutex());
  TState state;
  if (!load(state) || !change(state.File)) return kConfigError;
  return state.File.Save() ? 0 : kConfigError;
}

// Writes one value of a simulator's state file (see Change).
template <typename TState, typename TLoad>
int32_t SetValue(TLoad load, const char* section, const char* key, const char* value) {
  return Change<TState>(load, [&](TSimState& file) {
    file.Set(section, key, value);
    return true;
  });
}

// Adds 1 to a counter of a simulator's state file (see Change).
template <typename TState, typename TLoad>
int32_t Count(TLoad load, const char* section, const char* key) {
  return Change<TState>(load, [&](TSimState& file) { return file.Count(section, key); });
}

// Waits the given milliseconds; nothing for 0 or less.
void Delay(int32_t milliseconds);
// Copies a text into a kBufferSize-byte output buffer, NUL-terminated when it fits.
void CopyOut(char* buffer, const std::string& text);
// A text as a state file keeps it on one line: "\" as "\\", CR as "\r", LF as "\n".
std::string Escaped(const std::string& text);

}  // namespace sims
