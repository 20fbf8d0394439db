/*
 * Wraps the system loader behind one handle, with a Windows branch and a dlopen branch that keep
 * the same contract. Load fills the handle or throws; Find turns a name into an address, and the
 * header's Require and Optional build on it, as does SimulatedDevice. Moving hands the handle
 * over, so one object at a time unloads it, through Close.
 */
#include "library/SharedLibrary.h"

#include <cstring>
#include <utility>

#include "text/Utf16.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#endif

namespace {

#ifdef _WIN32
// The system's text for the calling thread's last error.
std::string LastErrorText() {
  // Read before anything else here, since later system calls may replace the thread's error code.
  DWORD code = GetLastError();
  wchar_t* text = nullptr;
  DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string result;
  if (size != 0 && text != nullptr) {
    result = utf16::Utf8FromWide(std::wstring_view(text, size));
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' ||
                               result.back() == ' ' || result.back() == '.'))
      result.pop_back();
  } else {
    result = "error " + std::to_string(code);
  }
  // FormatMessageW allocated this buffer itself, so it has to go back through LocalFree.
  if (text != nullptr) LocalFree(text);
  return result;
}
#else
// The loader's text for its last failure.
std::string LoaderErrorText() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}
#endif

}  // namespace

// The source is left with a null handle, so its destructor unloads nothing.
TSharedLibrary::TSharedLibrary(TSharedLibrary&& other) noexcept
    : Handle_(std::exchange(other.Handle_, nullptr)),
      FileName_(std::move(other.FileName_)),
      What_(std::move(other.What_)) {}

TSharedLibrary& TSharedLibrary::operator=(TSharedLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    Handle_ = std::exchange(other.Handle_, nullptr);
    FileName_ = std::move(other.FileName_);
    What_ = std::move(other.What_);
  }
  return *this;
}

TSharedLibrary::~TSharedLibrary() {
  Close();
}

bool TSharedLibrary::Exists(const std::string& fileName) {
#ifdef _WIN32
  return GetFileAttributesW(utf16::WideFromUtf8(fileName).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat info {};
  return stat(fileName.c_str(), &info) == 0;
#endif
}

void TSharedLibrary::Load(const std::string& fileName, const std::string& what) {
  // The previous library goes first, even if the new load then fails; after a throw the object
  // holds no library but already carries the new name.
  Close();
  FileName_ = fileName;
  What_ = what;
#ifdef _WIN32
  Handle_ = reinterpret_cast<void*>(LoadLibraryW(utf16::WideFromUtf8(fileName).c_str()));
  if (Handle_ == nullptr)
    throw ELibraryError("无法加载" + what + " " + fileName + ": " + LastErrorText());
#else
  // RTLD_NOW makes unresolved symbols fail here rather than at a first call; RTLD_LOCAL keeps this
  // library's symbols from resolving those of libraries loaded later.
  Handle_ = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Handle_ == nullptr)
    throw ELibraryError("无法加载" + what + " " + fileName + ": " + LoaderErrorText());
#endif
}

void* TSharedLibrary::Find(const char* name, std::string& reason) const {
  if (Handle_ == nullptr) {
    reason = "library not loaded";
    return nullptr;
  }
#ifdef _WIN32
  void* address = reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(Handle_), name));
  if (address == nullptr) reason = LastErrorText();
#else
  // Clears any earlier error, so that the text read after dlsym belongs to this lookup.
  dlerror();
  void* address = dlsym(Handle_, name);
  if (address == nullptr) reason = LoaderErrorText();
#endif
  return address;
}

void TSharedLibrary::Close() noexcept {
  if (Handle_ == nullptr) return;
#ifdef _WIN32
  FreeLibrary(reinterpret_cast<HMODULE>(Handle_));
#else
  dlclose(Handle_);
#endif
  Handle_ = nullptr;
}

std::string TSharedLibrary::SimulatedDevice() const {
  const char*(DRIVER_CALL * line)() = nullptr;
  Optional("SimulatedDevice", line);
  const char* text = line != nullptr ? line() : nullptr;
  if (text == nullptr) return {};
  // Copies at most 256 bytes, so a text without a terminator in that range is cut there.
  return std::string(text, strnlen(text, 256));
}
