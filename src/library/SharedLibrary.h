// A driver library loaded by its full path: LoadLibrary on Windows, dlopen elsewhere. The one
// place of the program that talks to the system's loader; every library binding uses it.
#pragma once

#include <stdexcept>
#include <string>

// The calling convention of the driver libraries' C functions: stdcall on Windows, the
// platform's C convention elsewhere.
#ifdef _WIN32
#define DRIVER_CALL __stdcall
#else
#define DRIVER_CALL
#endif

// A driver library or one of its functions could not be loaded. The text names the file or
// the function and carries the loader's own reason.
class ELibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One loaded library file; unloads it when destroyed. Whoever uses its functions must be gone
// before it is.
class TSharedLibrary {
 public:
  TSharedLibrary() = default;
  TSharedLibrary(TSharedLibrary&& other) noexcept;
  TSharedLibrary& operator=(TSharedLibrary&& other) noexcept;
  TSharedLibrary(const TSharedLibrary&) = delete;
  TSharedLibrary& operator=(const TSharedLibrary&) = delete;
  ~TSharedLibrary();

  // Whether a file of this path exists (a library that is not installed).
  static bool Exists(const std::string& fileName);
  // Loads the file (a UTF-8 path). `what` names the library in messages ("编码器库"). Raises
  // ELibraryError "无法加载<what> <file>: <the loader's reason>".
  void Load(const std::string& fileName, const std::string& what);
  // Looks a function up into its slot. Raises ELibraryError
  // "<what> <file> 中找不到函数 <name>: <the loader's reason>" when the library lacks it.
  template <typename TFunction>
  void Require(const char* name, TFunction& slot) const {
    std::string reason;
    void* address = Find(name, reason);
    if (address == nullptr)
      throw ELibraryError(What_ + " " + FileName_ + " 中找不到函数 " + name + ": " + reason);
    slot = reinterpret_cast<TFunction>(address);
  }
  // Looks up a function that a library may leave out; its slot is nullptr then.
  template <typename TFunction>
  void Optional(const char* name, TFunction& slot) const {
    std::string reason;
    slot = reinterpret_cast<TFunction>(Find(name, reason));
  }

  // The line a simulated library gives through its optional SimulatedDevice function, so that
  // no one takes it for a device; empty for a maker's library.
  std::string SimulatedDevice() const;

  // Full path of the loaded file.
  const std::string& FileName() const { return FileName_; }

 private:
  // The address of an exported function; nullptr with the loader's own text in `reason`.
  void* Find(const char* name, std::string& reason) const;
  void Close() noexcept;

  void* Handle_ = nullptr;
  std::string FileName_;
  std::string What_;
};
