/*
 * Reads the FIAS link's settings from Option.ini and checks them as it goes. A file without a port
 * gives an empty result before another key is looked at. After that, the first value that fails
 * its check raises the error SettingError makes, so a caller never gets half-read settings. The
 * order matters twice: Role is settled before Host is judged, and CodePage is known to work before
 * the Chinese texts are tried in it. The two maps come last and keep the order in which the file's
 * keys are listed.
 */
#include "frontends/fias/FiasSettings.h"

#include <stdexcept>

#include "settings/IniFileUnit.h"
#include "text/CodePage.h"
#include "text/StringUtils.h"

namespace {

// Characters of the Chinese clear texts, the full-width comma included: a code page that holds
// them holds simplified Chinese.
constexpr const char* kChineseProbe = "发卡失败，编码器忙，退房已收到，未保存记录";

// Returns the error and leaves the throw to the caller, as in "Option.ini [FIAS] Port=0: not a
// port number (1 to 65535)".
std::runtime_error SettingError(const std::string& section, const std::string& key,
                                const std::string& value, const std::string& why) {
  return std::runtime_error("Option.ini [" + section + "] " + key + "=" + value + ": " + why);
}

// "B-F-R": three codes, none empty, none holding a blank or '|'.
std::optional<TCardRoom> CardRoomOf(const std::string& text) {
  // "01-12-03" has its dashes at 2 and 5 and splits into 01, 12 and 03. Fewer than two dashes, or
  // a third one, give no room.
  const size_t first = text.find('-');
  const size_t second = first == std::string::npos ? first : text.find('-', first + 1);
  if (second == std::string::npos || text.find('-', second + 1) != std::string::npos)
    return std::nullopt;
  TCardRoom room{text.substr(0, first), text.substr(first + 1, second - first - 1),
                 text.substr(second + 1)};
  // The dash count alone would let "01--03" through with an empty floor code.
  for (const std::string* code : {&room.BuildingCode, &room.FloorCode, &room.RoomCode})
    if (code->empty() || code->find_first_of(" |") != std::string::npos) return std::nullopt;
  return room;
}

}  // namespace

std::optional<TFiasSettings> ReadFiasSettings(const std::string& settingsFile, int encoderCount) {
  const TIniFile ini(settingsFile);
  const std::string section = "FIAS";
  const auto text = [&](const std::string& key, const std::string& def = {}) {
    return Trim(ini.ReadString(section, key, def));
  };
  const std::string port = text("Port");
  // A Port of nothing but blanks is trimmed to empty and counts as absent: no link, and no error.
  if (port.empty()) return std::nullopt;
  TFiasSettings settings;
  const auto portNumber = ParseWholeNumber(port);
  if (!portNumber || *portNumber < 1 || *portNumber > 65535)
    throw SettingError(section, "Port", port, "not a port number (1 to 65535)");
  settings.Port = *portNumber;

  const std::string role = text("Role", "client");
  if (SameText(role, "client"))
    settings.Role = TFiasSettings::TRole::Client;
  else if (SameText(role, "server"))
    settings.Role = TFiasSettings::TRole::Server;
  else
    throw SettingError(section, "Role", role,
                       "client (the service connects to the PMS's interface controller) or "
                       "server (the service listens on Port)");
  settings.Host = text("Host");
  // The server role listens and connects to no one, so an empty Host is an error for the client
  // role only.
  if (settings.Role == TFiasSettings::TRole::Client && settings.Host.empty())
    throw SettingError(section, "Host", settings.Host,
                       "missing: the address of the PMS's interface controller");

  settings.CodePage = text("CodePage", "UTF-8");
  // The record's own bytes (ids, '|', digits) must stay what they are in the code page.
  const std::string probe = "KR|KC1|";
  // One comparison covers both a conversion that fails and one that changes the bytes: an empty
  // result differs from the probe too. UTF-16, with two bytes for each of these characters, can't
  // pass.
  if (!codepage::KnownCodeSet(settings.CodePage) ||
      codepage::ConvertExact(probe, "UTF-8", settings.CodePage) != probe)
    throw SettingError(section, "CodePage", settings.CodePage,
                       "not a code page for the link (UTF-8, GBK, CP1252, ...)");

  const std::string minutes = text("LinkCheckMinutes", "5");
  const auto minutesNumber = ParseWholeNumber(minutes);
  if (!minutesNumber || *minutesNumber < 5)
    throw SettingError(section, "LinkCheckMinutes", minutes,
                       "minutes, at least 5 (FIAS allows no more frequent link checks)");
  settings.LinkCheckMinutes = *minutesNumber;

  settings.Building = text("Building", "00");
  // Holds the default building to what CardRoomOf asks of a mapped one: not empty, and no blank,
  // dash or '|' in it.
  if (settings.Building.empty() || settings.Building.find_first_of(" -|") != std::string::npos)
    throw SettingError(section, "Building", settings.Building, "not a building code");

  const std::string checkout = text("CheckoutTime", "12:00");
  const size_t colon = checkout.find(':');
  const auto hour =
      colon == std::string::npos ? std::nullopt : ParseWholeNumber(checkout.substr(0, colon));
  const auto minute =
      colon == std::string::npos ? std::nullopt : ParseWholeNumber(checkout.substr(colon + 1));
  // The last test asks for exactly two characters after the colon: "9:05" has 4 - 1 = 3 and passes
  // as 545 minutes, "12:5" has 4 - 2 = 2 and is refused. Without a colon hour is empty, which ends
  // the test before the subtraction is reached.
  if (!hour || !minute || *hour > 23 || *minute > 59 || checkout.size() - colon != 3)
    throw SettingError(section, "CheckoutTime", checkout, "not a time of day HH:MM");
  settings.CheckoutMinutes = *hour * 60 + *minute;

  const std::string language = text("Language", "en");
  if (SameText(language, "en"))
    settings.Language = TFiasSettings::TLanguage::English;
  else if (SameText(language, "zh"))
    settings.Language = TFiasSettings::TLanguage::Chinese;
  else
    throw SettingError(section, "Language", language, "en or zh");
  // The Chinese clear texts would reach the clerk as question marks.
  if (settings.Language == TFiasSettings::TLanguage::Chinese &&
      !codepage::ConvertExact(kChineseProbe, "UTF-8", settings.CodePage))
    throw SettingError(section, "Language", language,
                       "the Chinese clear texts can't be written in " + settings.CodePage +
                           " (CodePage UTF-8, GBK or GB18030 can)");

  for (const std::string& key : ini.Keys("FIASRooms")) {
    const std::string value = Trim(ini.ReadString("FIASRooms", key, ""));
    const auto room = CardRoomOf(value);
    if (!room)
      throw SettingError("FIASRooms", key, value,
                         "not building, floor and room code joined by '-' (01-12-03)");
    settings.Rooms.emplace_back(key, *room);
  }
  for (const std::string& key : ini.Keys("FIASKeyCoders")) {
    const std::string value = Trim(ini.ReadString("FIASKeyCoders", key, ""));
    const auto encoder = ParseWholeNumber(value);
    // With two encoders 1 and 2 pass and 3 is refused; with none, every entry raises. Several key
    // coders may name the same encoder.
    if (!encoder || *encoder < 1 || *encoder > encoderCount)
      throw SettingError(
          "FIASKeyCoders", key, value,
          "not an encoder of this service (1 to " + std::to_string(encoderCount) + ")");
    settings.KeyCoders.emplace_back(key, *encoder);
  }
  return settings;
}
