#include "kinds/door/EncoderPlaces.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "settings/AppPaths.h"
#include "settings/IniFileUnit.h"
#include "text/StringUtils.h"

namespace {

// The number of a section named "Encoder<digits>" (any letter case); none for another name.
std::optional<int> EncoderNumber(const std::string& section) {
  constexpr std::string_view prefix = "Encoder";
  if (section.size() <= prefix.size() || section.size() > prefix.size() + 4 ||
      !SameText(std::string_view(section).substr(0, prefix.size()), prefix))
    return std::nullopt;
  int number = 0;
  for (char c : section.substr(prefix.size())) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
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
    places.push_back(std::move(place));
  }
  std::sort(places.begin(), places.end(),
            [](const TDevicePlace& a, const TDevicePlace& b) { return a.Number < b.Number; });

  // Each encoder listens on a port of its own and keeps its library's files in a folder of its
  // own: two on one port could not both listen, two in one folder would share one state.
  const std::string installation = FolderName(FsPath(directory));
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::string where = "Option.ini [" + places[i].OptionsSection + "]";
    if (i > 0 && places[i].Number == places[i - 1].Number)
      throw std::runtime_error(where + ": the section comes twice");
    if (places[i].Port == firstPort)
      throw std::runtime_error(where + " PortNo=" + std::to_string(places[i].Port) +
                               ": the port of [SysOption] DoorlockPortNo too (each encoder "
                               "listens on a port of its own)");
    if (places[i].Directory == installation)
      throw std::runtime_error(where +
                               " Folder: the installation folder, the first encoder's "
                               "(each encoder has a folder of its own)");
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
