#include "kinds/door/EncoderPlaces.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "settings/AppPaths.h"
#include "settings/IniFileUnit.h"
#include "text/StringUtils.h"

namespace {

constexpr std::string_view kPrefix = "Encoder";

// The folders the program itself ships inside its installation: the simulated libraries as
// built, and the package's share/ (the empty record store, the schemas, the service's drop-in)
// and include/ (the libraries' headers). Every upgrade replaces what is in them.
constexpr std::string_view kShippedFolders[] = {"simulators", "share", "include"};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number of an encoder's section: "Encoder" and the number right after it (any letter
// case, leading zeros allowed). None for a section of another kind, one with no digit after
// "Encoder" ([EncoderSim]). Raises, naming the section, for a name meant for an encoder that
// is none ("Encoder 2", "Encoder2b") and for a number past the last.
std::optional<int> EncoderNumber(const std::string& section) {
  if (section.size() < kPrefix.size() ||
      !SameText(std::string_view(section).substr(0, kPrefix.size()), kPrefix))
    return std::nullopt;
  const std::string_view rest = std::string_view(section).substr(kPrefix.size());
  if (std::none_of(rest.begin(), rest.end(), IsDigit)) return std::nullopt;
  const std::string where = "Option.ini [" + section + "]";
  if (!std::all_of(rest.begin(), rest.end(), IsDigit))
    throw std::runtime_error(where +
                             ": no encoder's section; further encoders are [Encoder2], "
                             "[Encoder3], ... (the number right after Encoder)");
  const std::string_view digits = rest.substr(std::min(rest.find_first_not_of('0'), rest.size()));
  int number = 0;
  for (char c : digits) {
    number = number * 10 + (c - '0');
    if (number > kLastEncoderNumber)
      throw std::runtime_error(where + ": past the last encoder, [Encoder" +
                               std::to_string(kLastEncoderNumber) + "]");
  }
  return number;
}

// A folder in one spelling, with its trailing separator, so that two names of one folder
// compare equal.
std::string FolderName(const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
  return Utf8Path((ec ? folder : canonical) / "");
}

// Why `folder` (in FolderName's spelling) can't be an encoder's, being the program's own in the
// installation `installation`: the installation folder itself (the first encoder's), or at or
// under a folder the program ships. Empty when it can be.
std::string ProgramsOwn(const std::string& folder, const std::filesystem::path& installation) {
  if (folder == FolderName(installation)) return "the installation folder, the first encoder's";
  for (std::string_view shipped : kShippedFolders)
    if (folder.starts_with(FolderName(installation / shipped)))
      return "inside " + std::string(shipped) +
             "/, which the program ships (an upgrade replaces what is in it)";
  return {};
}

}  // namespace

std::vector<TDevicePlace> FurtherEncoders(const std::string& settingsFile,
                                          const std::string& directory, int firstPort) {
  const TIniFile ini(settingsFile);
  std::vector<TDevicePlace> places;
  for (const std::string& section : ini.Sections()) {
    const std::optional<int> number = EncoderNumber(section);
    if (!number) continue;
    const std::string where = "Option.ini [" + section + "]";
    if (*number < 2)
      throw std::runtime_error(where +
                               ": the first encoder is set in [SysOption] DoorlockPortNo "
                               "and [DoorlockOption]; further encoders are [Encoder2], "
                               "[Encoder3], ...");
    if (ini.SectionHeaders(section) > 1)
      throw std::runtime_error(where +
                               ": written twice; the second one's keys would go unread (one "
                               "section for each encoder)");
    TDevicePlace place;
    place.Number = *number;
    place.Name = "Encoder" + std::to_string(*number);
    place.OptionsSection = section;

    const std::string port = Trim(ini.ReadString(section, "PortNo", ""));
    place.Port = ini.ReadInteger(section, "PortNo", 0);
    if (port.empty())
      throw std::runtime_error(where +
                               " PortNo: missing (each encoder listens on a port of its own)");
    if (place.Port < 1 || place.Port > 65535)
      throw std::runtime_error(where + " PortNo=" + port + ": not a port number (1 to 65535)");

    const std::string folder = Trim(ini.ReadString(section, "Folder", section));
    std::filesystem::path path = FsPath(folder);
    if (path.is_relative()) path = FsPath(directory) / path;
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec))
      throw std::runtime_error(where + " Folder=" + folder + ": no such folder (" + Utf8Path(path) +
                               ")");
    place.Directory = FolderName(path);
    if (const std::string own = ProgramsOwn(place.Directory, FsPath(directory)); !own.empty())
      throw std::runtime_error(where + " Folder=" + folder + ": " + own +
                               " (each encoder has a folder of its own)");
    places.push_back(std::move(place));
  }
  // By their numbers; one number twice keeps the order of the file.
  std::stable_sort(places.begin(), places.end(), [](const TDevicePlace& a, const TDevicePlace& b) {
    return a.Number < b.Number;
  });

  // Each encoder listens on a port of its own and keeps its library's files in a folder of its
  // own: two on one port could not both listen, two in one folder would share one state.
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::string where = "Option.ini [" + places[i].OptionsSection + "]";
    if (i > 0 && places[i].Number == places[i - 1].Number)
      throw std::runtime_error(where + ": encoder " + std::to_string(places[i].Number) +
                               " again, after [" + places[i - 1].OptionsSection +
                               "] (one section for each encoder)");
    if (places[i].Port == firstPort)
      throw std::runtime_error(where + " PortNo=" + std::to_string(places[i].Port) +
                               ": the port of [SysOption] DoorlockPortNo too (each encoder "
                               "listens on a port of its own)");
    for (std::size_t j = 0; j < i; ++j) {
      if (places[i].Port == places[j].Port)
        throw std::runtime_error(where + " PortNo=" + std::to_string(places[i].Port) +
                                 ": the port of [" + places[j].OptionsSection +
                                 "] too (each encoder listens on a port of its own)");
      if (places[i].Directory == places[j].Directory)
        throw std::runtime_error(where + " Folder: the folder of [" + places[j].OptionsSection +
                                 "] too (each encoder has a folder of its own)");
    }
  }
  return places;
}
