#include "device/DriverHostCommand.h"

#include <cstdint>
#include <fstream>

#include "device/SharedLibrary.h"
#include "settings/AppPaths.h"

namespace {

std::uint32_t Little(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TWindowsMachine WindowsLibraryMachine(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char dos[64] = {};
  if (!in.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
    return TWindowsMachine::None;
  // e_lfanew: where the PE signature and the file header start.
  const std::uint32_t header = Little(dos + 0x3c, 4);
  unsigned char pe[6] = {};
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
  if (EndsWith(fileName, ".dll")) return fileName;
  std::string base = fileName;
  if (base.rfind("lib", 0) == 0) base.erase(0, 3);
  if (EndsWith(base, ".so")) base.erase(base.size() - 3);
  return base + ".dll";
}

std::string DriverLibraryFile(const std::string& directory, const std::string& fileName,
                              bool allowWindows) {
  const std::string own = JoinPath(directory, fileName);
  if (!allowWindows || TSharedLibrary::Exists(own)) return own;
  const std::string windows = JoinPath(directory, WindowsLibraryName(fileName));
  return TSharedLibrary::Exists(windows) ? windows : own;
}

TDriverHostSetup DriverHostSetup(const std::string& programDirectory, const std::string& kind,
                                 const std::string& library, const std::string& what,
                                 std::chrono::milliseconds callTimeout) {
  TDriverHostSetup setup;
  setup.Command = {JoinPath(programDirectory, "doorlock_driver_host"), kind, library, what};
  setup.What = what;
  setup.CallTimeout = callTimeout;
  return setup;
}
