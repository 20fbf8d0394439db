/*
 * Decides which file holds a driver library and builds the command, working folder, environment
 * and start limit for the process that is to run it. The choice rests on the library's leading
 * bytes, not its name: a file without the DOS and PE signatures gets the native host, an x86 or
 * x64 one a wine loader and the Windows host of the same width. No process is started here and no
 * state is kept between calls; a missing loader or Windows host raises ELibraryError before a
 * command is built.
 */
#include "device/DriverHostCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "library/SharedLibrary.h"
#include "settings/AppPaths.h"

namespace {

std::uint32_t Little(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  // Runs from the last byte down, so the first ends up lowest: 64 86 gives 0x8664 on a host of
  // either byte order. The result holds at most four bytes.
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The first of `candidates` that can be run: a path as it is, a bare name from PATH.
std::string FindProgram(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    if (candidate.find('/') != std::string::npos) {
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      // A candidate with a slash is never looked up on PATH; the next candidate is tried instead.
      continue;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    // The bound is <= so that an empty last entry is visited too: "/usr/bin:" has 9 characters,
    // and the second round starts at 9 with an empty folder, which stands for the current
    // directory. An unset PATH is treated as one such entry.
    for (std::size_t start = 0; start <= folders.size();) {
      std::size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      std::string folder = folders.substr(start, end - start);
      std::string file = JoinPath(folder.empty() ? "." : folder, candidate);
      if (access(file.c_str(), X_OK) == 0) return file;
      start = end + 1;
    }
  }
  return {};
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

}  // namespace

TWindowsMachine WindowsLibraryMachine(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char dos[64] = {};
  // A file shorter than the 64-byte DOS header fails the read and counts as no Windows library, as
  // does one that can't be opened.
  if (!in.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
    return TWindowsMachine::None;
  // e_lfanew: where the PE signature and the file header start.
  const std::uint32_t header = Little(dos + 0x3c, 4);
  unsigned char pe[6] = {};
  // The offset comes from the file and may point past its end; the read then fails and the answer
  // is None. Six bytes cover the four of the signature and the two of the machine field.
  if (!in.seekg(header) || !in.read(reinterpret_cast<char*>(pe), sizeof pe) || pe[0] != 'P' ||
      pe[1] != 'E' || pe[2] != 0 || pe[3] != 0)
    return TWindowsMachine::None;
  switch (Little(pe + 4, 2)) {
    case 0x014c:
      return TWindowsMachine::X86;
    case 0x8664:
      return TWindowsMachine::X64;
    default:
      return TWindowsMachine::Other;
  }
}

std::string WindowsLibraryName(const std::string& fileName) {
  if (fileName.ends_with(".dll")) return fileName;
  std::string base = fileName;
  // Prefix and suffix are dropped independently, so "HandTag.so" gives "HandTag.dll". The
  // comparisons are case-sensitive.
  if (base.starts_with("lib")) base.erase(0, 3);
  if (base.ends_with(".so")) base.erase(base.size() - 3);
  return base + ".dll";
}

std::string DriverLibraryFile(const std::string& directory, const std::string& fileName,
                              bool allowWindows) {
  const std::string own = JoinPath(directory, fileName);
  // The platform's own file wins when both are present. Without allowWindows its path is returned
  // unchecked.
  if (!allowWindows || TSharedLibrary::Exists(own)) return own;
  const std::string windows = JoinPath(directory, WindowsLibraryName(fileName));
  return TSharedLibrary::Exists(windows) ? windows : own;
}

TWineLoaders DefaultWineLoaders() {
  // Debian's wine command is a script that runs a 32-bit program with the 64-bit loader when
  // the 32-bit one is not installed, which fails; where Debian's loaders are, only they count.
  if (access("/usr/lib/wine/wine64", F_OK) == 0 || access("/usr/lib/wine/wine", F_OK) == 0)
    return {{"/usr/lib/wine/wine"}, {"/usr/lib/wine/wine64"}};
  return {{"wine"}, {"wine64", "wine"}};
}

std::string WinePath(const std::string& path) {
  // The absolute path already begins with a slash, so the drive needs no separator. A relative
  // path is resolved against this process's current directory, not the folder the host will run
  // in.
  std::string windows = "Z:" + std::filesystem::absolute(path).lexically_normal().string();
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

TDriverHostSetup DriverHostSetup(const std::string& programDirectory, const std::string& kind,
                                 const std::string& library, const std::string& what,
                                 std::chrono::milliseconds callTimeout,
                                 std::chrono::milliseconds wineStartTimeout,
                                 const TWineLoaders& loaders) {
  TDriverHostSetup setup;
  setup.What = what;
  setup.CallTimeout = callTimeout;
  setup.StartSetting = "[Driver] CallTimeout";
  // Every host runs in its library's folder, where a maker's library looks for its settings and
  // the libraries it needs: the paths it is given are absolute.
  const std::filesystem::path file = std::filesystem::absolute(library).lexically_normal();
  setup.WorkingDirectory = file.parent_path().string();
  const TWindowsMachine machine = WindowsLibraryMachine(library);
  if (machine == TWindowsMachine::None) {
    const std::string host =
        std::filesystem::absolute(JoinPath(programDirectory, "doorlock_driver_host"))
            .lexically_normal()
            .string();
    // The native host's presence isn't checked here, and StartTimeout and Environment keep the
    // defaults of TDriverHostSetup.
    setup.Command = {host, kind, file.string(), what};
    return setup;
  }
  if (machine == TWindowsMachine::Other)
    throw ELibraryError(what + " " + library +
                        " 是 32 位 (x86) 和 64 位 (x64) 以外的 Windows 库, 无法运行");

  const bool x86 = machine == TWindowsMachine::X86;
  const char* const bits = x86 ? "32" : "64";
  const std::vector<std::string>& candidates = x86 ? loaders.X86 : loaders.X64;
  const std::string loader = FindProgram(candidates);
  if (loader.empty())
    throw ELibraryError(
        what + " " + library + " 是 " + bits + " 位 Windows 库, 需要 wine 的 " + bits +
        " 位加载器, 但找不到 (" + Joined(candidates) + "); 请安装 wine: " +
        (x86 ? "dpkg --add-architecture i386 && apt update && apt install wine wine32:i386"
             : "apt install wine wine64"));
  // Absolute: the host starts in the library's folder.
  const std::string host =
      std::filesystem::absolute(
          JoinPath(programDirectory, std::string("doorlock_driver_host") + bits + ".exe"))
          .lexically_normal()
          .string();
  // Reading is enough, since the loader is the program that is executed and the .exe is only its
  // input.
  if (access(host.c_str(), R_OK) != 0)
    throw ELibraryError(what + " " + library + " 是 " + bits + " 位 Windows 库, 需要 " + bits +
                        " 位 Windows 驱动宿主 " + host +
                        ", 但找不到; 它由 mingw-w64 交叉编译生成 (apt install "
                        "g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix 后重新构建)");

  // The loader takes the host by its Unix path, but the library's path is read by a Windows
  // program and so has to be in Windows form.
  setup.Command = {loader, host, kind, WinePath(library), what};
  // The empty override disables mscoree and mshtml, so wine doesn't stop to offer its Mono and
  // Gecko installers while it makes a new prefix.
  setup.Environment = {"WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
  // The larger limit wins and the setting it came from is the one named: with 5 s for a call and
  // 60 s for the start, the limit is 60 s and StartSeconds is named; with 90 s for a call it is 90
  // s and CallTimeout stays.
  setup.StartTimeout = std::max(callTimeout, wineStartTimeout);
  if (wineStartTimeout >= callTimeout) setup.StartSetting = "[Driver] StartSeconds";
  return setup;
}
