#include "driver/NewICDLL.h"

#include <utility>

#include "settings/AppPaths.h"

#ifdef _WIN32
#include <windows.h>

#include "text/CodePage.h"
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
// The system's text for the calling thread's last error.
std::string LastErrorText() {
  DWORD code = GetLastError();
  char* text = nullptr;
  DWORD size = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string result;
  if (size != 0 && text != nullptr) {
    result = codepage::FromSystem(std::string_view(text, size));
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' ||
                               result.back() == ' ' || result.back() == '.'))
      result.pop_back();
  } else {
    result = "error " + std::to_string(code);
  }
  if (text != nullptr) LocalFree(text);
  return result;
}

void* OpenLibrary(const std::string& path, std::string& reason) {
  HMODULE module = LoadLibraryA(codepage::ToSystem(path).c_str());
  if (module == nullptr) reason = LastErrorText();
  return reinterpret_cast<void*>(module);
}

void* FindFunction(void* handle, const char* name, std::string& reason) {
  FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(handle), name);
  if (address == nullptr) reason = LastErrorText();
  return reinterpret_cast<void*>(address);
}

void CloseLibrary(void* handle) {
  FreeLibrary(reinterpret_cast<HMODULE>(handle));
}
#else
std::string LoaderErrorText() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

void* OpenLibrary(const std::string& path, std::string& reason) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) reason = LoaderErrorText();
  return handle;
}

void* FindFunction(void* handle, const char* name, std::string& reason) {
  dlerror();
  void* address = dlsym(handle, name);
  if (address == nullptr) reason = LoaderErrorText();
  return address;
}

void CloseLibrary(void* handle) {
  dlclose(handle);
}
#endif

// Resolves one function into its slot; raises when the library lacks it.
template <typename TFunction>
void Resolve(void* handle, const std::string& fileName, const char* name, TFunction& slot) {
  std::string reason;
  void* address = FindFunction(handle, name, reason);
  if (address == nullptr)
    throw ENewICDLLError("编码器库 " + fileName + " 中找不到函数 " + name + ": " + reason);
  slot = reinterpret_cast<TFunction>(address);
}

}  // namespace

TNewICDLL TNewICDLL::Load(const std::string& directory) {
  TNewICDLL library;
  library.FileName_ = JoinPath(directory, NewICDLLFileName);

  std::string reason;
  library.Handle_ = OpenLibrary(library.FileName_, reason);
  if (library.Handle_ == nullptr)
    throw ENewICDLLError("无法加载编码器库 " + library.FileName_ + ": " + reason);

  TNewICFunctions& f = library.Functions_;
  Resolve(library.Handle_, library.FileName_, "OpenPort", f.OpenPort);
  Resolve(library.Handle_, library.FileName_, "ClosePort", f.ClosePort);
  Resolve(library.Handle_, library.FileName_, "BeepNow", f.BeepNow);
  Resolve(library.Handle_, library.FileName_, "IssueData", f.IssueData);
  Resolve(library.Handle_, library.FileName_, "ReadData", f.ReadData);
  Resolve(library.Handle_, library.FileName_, "CancelCard", f.CancelCard);
  return library;
}

TNewICDLL::TNewICDLL(TNewICDLL&& other) noexcept
    : Handle_(std::exchange(other.Handle_, nullptr)),
      FileName_(std::move(other.FileName_)),
      Functions_(std::exchange(other.Functions_, {})) {}

TNewICDLL& TNewICDLL::operator=(TNewICDLL&& other) noexcept {
  if (this != &other) {
    Unload();
    Handle_ = std::exchange(other.Handle_, nullptr);
    FileName_ = std::move(other.FileName_);
    Functions_ = std::exchange(other.Functions_, {});
  }
  return *this;
}

TNewICDLL::~TNewICDLL() {
  Unload();
}

void TNewICDLL::Unload() noexcept {
  if (Handle_ != nullptr) CloseLibrary(Handle_);
  Handle_ = nullptr;
  Functions_ = {};
}
