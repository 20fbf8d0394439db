/*
 * Finds the running executable's folder through the system and joins, splits and converts paths
 * held as UTF-8 text.
 */
#include "settings/AppPaths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <string>
#include <string_view>

#include "text/Utf16.h"

std::string ExecutableDirectory() {
#ifdef _WIN32
  std::wstring wide(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    if (n == 0) return {};
    // A result as long as the buffer means the path was cut, so the buffer doubles (260, then 520)
    // and the call is repeated.
    if (n < wide.size()) {
      wide.resize(n);
      break;
    }
    wide.resize(wide.size() * 2);
  }
  // Paths are UTF-8 inside the program, as every other text.
  return DirectoryOf(utf16::Utf8FromWide(wide));
#else
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    // readlink cuts silently and adds no terminator: 256 bytes in a 256-byte buffer may be
    // incomplete, so only a shorter result is taken.
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return DirectoryOf(path);
#endif
}

namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "\\/";
#else
constexpr const char* kSeparators = "/";
#endif

}  // namespace

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (std::string_view(kSeparators).find(directory.back()) != std::string_view::npos)
    return directory + name;
  return directory + '/' + name;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of(kSeparators);
  // Keeping the separator lets "/run" give "/" rather than an empty text, which stands for no
  // folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::filesystem::path FsPath(const std::string& utf8) {
  // Going through u8string makes the library read the bytes as UTF-8; a plain std::string would be
  // taken in the system code page on Windows.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
