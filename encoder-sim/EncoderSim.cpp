// The simulated MF card encoder: the lock maker's six C functions, behaving as an encoder
// with one card slot whose state lives in EncoderSim.ini beside this library. It takes the
// place of the maker's library on a machine without one, for tests and demonstrations.
//
// EncoderSim.ini is read at every call and written back by the calls that change it:
//
//   [Port]
//   OpenResult=0     ; value that OpenPort returns (32-bit)
//   IsOpen=0         ; written: 1 after an OpenPort that returned 0, 0 after ClosePort
//   [Card]
//   Present=1        ; 1 while a card lies on the encoder, 0 when none
//   Number=1A2B3C4D  ; the card number text handed back as it stands (may be empty or non-hex)
//   Data=            ; written: the card data string of the last successful IssueData;
//                    ; emptied by a successful CancelCard
//   [Result]
//   IssueData=0      ; value each operation returns when not 0 (only its low 8 bits are a status)
//   ReadData=0
//   CancelCard=0
//   [Timing]
//   DelayMs=0        ; each IssueData, ReadData and CancelCard takes this long
//   [Counters]
//   Beeps=0          ; written: incremented by every BeepNow
//
// Rules:
// - Every key is optional, with the default shown; a missing file means all defaults.
//   Section and key names are compared without regard to letter case; the first occurrence
//   of a key counts. Unknown sections and keys are left alone.
// - Lines are blank, comments (first character ';' or '#'), "[Section]" or "Key=Value"
//   inside a section. A ';' at the start of a value or after a blank begins a comment. A
//   value in double quotes is taken as it stands between the quotes (blanks and ';' too).
// - Integer keys (all but Number and Data) hold a whole decimal number with an optional sign:
//   Beeps 64-bit, the others 32-bit; a negative DelayMs means no delay; Present is 0 for no
//   card, any other value for a card.
// - A file that can't be read or parsed, or an integer key that is not a whole number in its
//   range, makes every operation return 11 (configuration file error) and change nothing.
// - A card operation waits DelayMs, then returns its [Result] value when that is not 0;
//   otherwise, with Present=0, it returns 1 (no card); otherwise it succeeds: IssueData stores
//   the data string in Data and hands back Number; ReadData hands back Data as the content
//   text and Number as the card number; CancelCard empties Data. A data string that holds a
//   line break can't be kept in the file and gives 10 (data error).
// - OpenPort returns OpenResult and writes IsOpen=1 when that is 0 (a failing open leaves
//   IsOpen as it was); ClosePort writes IsOpen=0 and returns 0; BeepNow adds 1 to Beeps and
//   returns 0. Card operations don't look at IsOpen.
// - Texts are bytes, handed over unchanged. A text longer than the 256-byte buffer is cut
//   to 256 bytes without a terminating NUL.
// - Writes replace the file atomically (a temporary file beside it, then a rename), keeping
//   its comments and other lines. A write that fails makes the call return 11.
// - Calls within one process run one at a time, a delay included. Nothing locks the file
//   against other processes: change it while no call runs, or replace it atomically.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "SimIniFile.h"

#ifdef _WIN32
#include <windows.h>
#define SIM_EXPORT extern "C" __declspec(dllexport)
#define SIM_CALL __stdcall
#else
#include <dlfcn.h>
#include <unistd.h>
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))
#define SIM_CALL
#endif

SIM_EXPORT int32_t SIM_CALL OpenPort();
SIM_EXPORT int32_t SIM_CALL ClosePort();
SIM_EXPORT int32_t SIM_CALL BeepNow();
SIM_EXPORT int32_t SIM_CALL IssueData(const char* data, char* cardNo, int32_t flag);
SIM_EXPORT int32_t SIM_CALL ReadData(char* content, char* cardNo, int32_t flag);
SIM_EXPORT int32_t SIM_CALL CancelCard(char* buffer, int32_t flag);

namespace {

using encodersim::TSimIniFile;

constexpr int32_t kNoCard = 1;
constexpr int32_t kDataError = 10;
constexpr int32_t kConfigError = 11;
constexpr std::size_t kBufferSize = 256;

// One call at a time touches the state file.
std::mutex StateMutex;

// The encoder's state as the file gives it.
struct TState {
  TSimIniFile File;
  std::string Path;
  int32_t OpenResult = 0;
  bool Present = true;
  std::string Number = "1A2B3C4D";
  std::string Data;
  int32_t IssueResult = 0;
  int32_t ReadResult = 0;
  int32_t CancelResult = 0;
  int32_t DelayMs = 0;
  int64_t Beeps = 0;
};

// This library's own directory, with its trailing separator.
std::string OwnDirectory() {
  std::string path;
#ifdef _WIN32
  HMODULE module = nullptr;
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&OpenPort), &module)) {
    char buffer[MAX_PATH * 4];
    DWORD size = GetModuleFileNameA(module, buffer, sizeof buffer);
    path.assign(buffer, size);
  }
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OpenPort), &info) != 0 && info.dli_fname != nullptr)
    path = info.dli_fname;
#endif
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A whole decimal number with an optional sign, within [low, high].
std::optional<int64_t> WholeNumber(const std::string& text, int64_t low, int64_t high) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    if (magnitude > (UINT64_MAX - 9) / 10) return std::nullopt;
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (magnitude > (negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX)))
    return std::nullopt;
  int64_t value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Reads an integer key into value when present; false when it is not a whole number.
template <typename TValue>
bool ReadInteger(const TSimIniFile& file, const char* section, const char* key, TValue& value,
                 int64_t low, int64_t high) {
  std::optional<std::string> text = file.Value(section, key);
  if (!text) return true;
  std::optional<int64_t> number = WholeNumber(*text, low, high);
  if (!number) return false;
  value = static_cast<TValue>(*number);
  return true;
}

// Reads the state file; false on a file that can't be read or parsed, or a bad number.
bool LoadState(TState& state) {
  state.Path = OwnDirectory() + "EncoderSim.ini";
  std::string text;
  if (std::FILE* in = std::fopen(state.Path.c_str(), "rb")) {
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, got);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  if (!state.File.Parse(text)) return false;

  constexpr int64_t min32 = INT32_MIN, max32 = INT32_MAX;
  int32_t present = 1, isOpen = 0;
  bool valid = ReadInteger(state.File, "Port", "OpenResult", state.OpenResult, min32, max32) &&
               ReadInteger(state.File, "Port", "IsOpen", isOpen, min32, max32) &&
               ReadInteger(state.File, "Card", "Present", present, min32, max32) &&
               ReadInteger(state.File, "Result", "IssueData", state.IssueResult, min32, max32) &&
               ReadInteger(state.File, "Result", "ReadData", state.ReadResult, min32, max32) &&
               ReadInteger(state.File, "Result", "CancelCard", state.CancelResult, min32, max32) &&
               ReadInteger(state.File, "Timing", "DelayMs", state.DelayMs, min32, max32) &&
               ReadInteger(state.File, "Counters", "Beeps", state.Beeps, INT64_MIN, INT64_MAX);
  if (!valid) return false;
  state.Present = present != 0;
  if (auto number = state.File.Value("Card", "Number")) state.Number = *number;
  if (auto data = state.File.Value("Card", "Data")) state.Data = *data;
  return true;
}

// Replaces the state file with the changed text: a temporary file, then a rename.
bool SaveState(const TState& state) {
  std::string text = state.File.Text();
#ifdef _WIN32
  std::string temp = state.Path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
#else
  std::string temp = state.Path + "." + std::to_string(getpid()) + ".tmp";
#endif
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  written = std::fclose(out) == 0 && written;
#ifdef _WIN32
  written = written && MoveFileExA(temp.c_str(), state.Path.c_str(), MOVEFILE_REPLACE_EXISTING);
#else
  written = written && std::rename(temp.c_str(), state.Path.c_str()) == 0;
#endif
  if (!written) std::remove(temp.c_str());
  return written;
}

// Copies a text into a 256-byte output buffer, NUL-terminated when it fits.
void CopyOut(char* buffer, const std::string& text) {
  if (buffer == nullptr) return;
  std::size_t size = std::min(text.size(), kBufferSize);
  std::memcpy(buffer, text.data(), size);
  if (size < kBufferSize) buffer[size] = '\0';
}

// The common course of a card operation: state, delay, [Result], card present. Returns the
// status to hand back, or 0 when the operation goes ahead on the loaded state.
int32_t StartCardOperation(TState& state, int32_t TState::*result) {
  if (!LoadState(state)) return kConfigError;
  if (state.DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(state.DelayMs));
  if (state.*result != 0) return state.*result;
  if (!state.Present) return kNoCard;
  return 0;
}

}  // namespace

SIM_EXPORT int32_t SIM_CALL OpenPort() {
  std::lock_guard<std::mutex> lock(StateMutex);
  TState state;
  if (!LoadState(state)) return kConfigError;
  if (state.OpenResult != 0) return state.OpenResult;
  state.File.SetValue("Port", "IsOpen", "1");
  return SaveState(state) ? 0 : kConfigError;
}

SIM_EXPORT int32_t SIM_CALL ClosePort() {
  std::lock_guard<std::mutex> lock(StateMutex);
  TState state;
  if (!LoadState(state)) return kConfigError;
  state.File.SetValue("Port", "IsOpen", "0");
  return SaveState(state) ? 0 : kConfigError;
}

SIM_EXPORT int32_t SIM_CALL BeepNow() {
  std::lock_guard<std::mutex> lock(StateMutex);
  TState state;
  if (!LoadState(state)) return kConfigError;
  if (state.Beeps == INT64_MAX) return kConfigError;
  state.File.SetValue("Counters", "Beeps", std::to_string(state.Beeps + 1));
  return SaveState(state) ? 0 : kConfigError;
}

SIM_EXPORT int32_t SIM_CALL IssueData(const char* data, char* cardNo, int32_t flag) {
  (void)flag;
  std::lock_guard<std::mutex> lock(StateMutex);
  TState state;
  if (int32_t status = StartCardOperation(state, &TState::IssueResult)) return status;
  std::string text = data != nullptr ? data : "";
  if (text.find_first_of("\r\n") != std::string::npos) return kDataError;
  state.File.SetValue("Card", "Data", text);
  if (!SaveState(state)) return kConfigError;
  CopyOut(cardNo, state.Number);
  return 0;
}

SIM_EXPORT int32_t SIM_CALL ReadData(char* content, char* cardNo, int32_t flag) {
  (void)flag;
  std::lock_guard<std::mutex> lock(StateMutex);
  TState state;
  if (int32_t status = StartCardOperation(state, &TState::ReadResult)) return status;
  CopyOut(content, state.Data);
  CopyOut(cardNo, state.Number);
  return 0;
}

SIM_EXPORT int32_t SIM_CALL CancelCard(char* buffer, int32_t flag) {
  (void)buffer, (void)flag;
  std::lock_guard<std::mutex> lock(StateMutex);
  TState state;
  if (int32_t status = StartCardOperation(state, &TState::CancelResult)) return status;
  state.File.SetValue("Card", "Data", "");
  return SaveState(state) ? 0 : kConfigError;
}
