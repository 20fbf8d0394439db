/*
 * Loads a simulator's state file from beside its library, answers typed lookups on it and writes
 * it back whole. A call takes StateMutex, loads, lets Integer and Text overwrite defaults its
 * state already holds, changes values in memory with Set or Count, and makes them last with Save.
 * Load has to come first, since it also fixes the path that Save replaces. The functions here
 * don't lock, so holding the mutex from load to save is up to the caller.
 */
#include "SimState.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace sims {

namespace {

#ifdef _WIN32
// Paths are kept in UTF-8 and handed to the system as wide strings, so that a folder name the
// system's narrow code page can't hold still works.
std::wstring Wide(const std::string& utf8) {
  // Given an explicit length, the call counts no terminating NUL; the wstring brings its own.
  int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(size > 0 ? size : 0, L'\0');
  if (size > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8(const wchar_t* wide, int length) {
  int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}
#endif

std::FILE* OpenFile(const std::string& path, const char* mode) {
#ifdef _WIN32
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

// The directory of the library this code is linked into, with its trailing separator.
std::string LibraryDirectory() {
  std::string path;
#ifdef _WIN32
  HMODULE module = nullptr;
  // The address of a function in this library picks out the library's own module rather than the
  // host program's. The reference count stays unchanged, so there is no handle to free.
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&LibraryDirectory), &module)) {
    wchar_t buffer[MAX_PATH * 4];
    DWORD size = GetModuleFileNameW(module, buffer, MAX_PATH * 4);
    path = Utf8(buffer, static_cast<int>(size));
  }
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryDirectory), &info) != 0 && info.dli_fname != nullptr)
    path = info.dli_fname;
#endif
  std::size_t slash = path.find_last_of("/\\");
  // "/opt/sim/libhand.so" gives "/opt/sim/". When the lookup failed the result is empty, and the
  // file name is then resolved against the current directory.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A whole decimal number with an optional sign, within [low, high].
std::optional<int64_t> WholeNumber(const std::string& text, int64_t low, int64_t high) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Empty text or a lone sign is no number, so a key present with nothing after "=" fails instead
  // of taking its default.
  if (i == text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Leaves room for one more digit: magnitude * 10 + 9 can't wrap past UINT64_MAX.
    if (magnitude > (UINT64_MAX - 9) / 10) return std::nullopt;
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  // The negative side reaches one further, to 2^63. Negating while still unsigned lets INT64_MIN
  // through without signed overflow.
  if (magnitude > (negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX)))
    return std::nullopt;
  int64_t value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

std::mutex& StateMutex() {
  static std::mutex mutex;
  return mutex;
}

bool TSimState::Load(const char* fileName) {
  Path_ = LibraryDirectory() + fileName;
  std::string text;
  if (std::FILE* in = OpenFile(Path_, "rb")) {
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, got);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    // A partly read text must not go on, or the next Save would replace the file with the
    // shortened one.
    if (failed) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  return File_.Parse(text);
}

bool TSimState::LoadDevice(const char* fileName, int32_t& delayMs) {
  int32_t isOpen = 0;
  int64_t beeps = 0, options = 0;
  // IsOpen, Beeps and Options are read only to be checked; their values are dropped.
  return Load(fileName) && Integer("Port", "IsOpen", isOpen) &&
         Integer("Timing", "DelayMs", delayMs) && Integer("Counters", "Beeps", beeps) &&
         Integer("Counters", "Options", options);
}

bool TSimState::Integer(const char* section, const char* key, int32_t& value, int64_t low,
                        int64_t high) const {
  std::optional<std::string> text = File_.Value(section, key);
  // A missing key leaves value untouched, which is how the caller's default survives.
  if (!text) return true;
  std::optional<int64_t> number = WholeNumber(*text, low, high);
  if (!number) return false;
  value = static_cast<int32_t>(*number);
  return true;
}

bool TSimState::Integer(const char* section, const char* key, int64_t& value) const {
  std::optional<std::string> text = File_.Value(section, key);
  if (!text) return true;
  std::optional<int64_t> number = WholeNumber(*text, INT64_MIN, INT64_MAX);
  if (!number) return false;
  value = *number;
  return true;
}

void TSimState::Text(const char* section, const char* key, std::string& value) const {
  if (std::optional<std::string> text = File_.Value(section, key)) value = *text;
}

void TSimState::Set(const char* section, const char* key, const std::string& value) {
  File_.SetValue(section, key, value);
}

bool TSimState::Count(const char* section, const char* key) {
  int64_t count = 0;
  // A missing key counts from 0, so its first call writes 1. Stopping at INT64_MAX keeps count + 1
  // from overflowing.
  if (!Integer(section, key, count) || count == INT64_MAX) return false;
  Set(section, key, std::to_string(count + 1));
  return true;
}

bool TSimState::Save() const {
  std::string text = File_.Text();
#ifdef _WIN32
  std::string temp = Path_ + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
#else
  // The process id keeps two processes from writing the same temporary file.
  std::string temp = Path_ + "." + std::to_string(getpid()) + ".tmp";
#endif
  std::FILE* out = OpenFile(temp, "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // fclose stands first so that the file is closed even after a short write; it also reports
  // errors from flushing buffered data.
  written = std::fclose(out) == 0 && written;
#ifdef _WIN32
  written =
      written && MoveFileExW(Wide(temp).c_str(), Wide(Path_).c_str(), MOVEFILE_REPLACE_EXISTING);
#else
  written = written && std::rename(temp.c_str(), Path_.c_str()) == 0;
#endif
#ifdef _WIN32
  if (!written) DeleteFileW(Wide(temp).c_str());
#else
  if (!written) std::remove(temp.c_str());
#endif
  return written;
}

void Delay(int32_t milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CopyOut(char* buffer, const std::string& text) {
  if (buffer == nullptr) return;
  // 255 bytes still get a NUL at index 255; 256 or more fill the buffer with no terminator.
  std::size_t size = std::min(text.size(), kBufferSize);
  std::memcpy(buffer, text.data(), size);
  if (size < kBufferSize) buffer[size] = '\0';
}

std::string Escaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    // The backslash is doubled so that a typed "\n" stays distinct from a real line feed.
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\r')
      escaped += "\\r";
    else if (c == '\n')
      escaped += "\\n";
    else
      escaped += c;
  }
  return escaped;
}

}  // namespace sims
