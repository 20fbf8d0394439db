// The FIAS link's settings: sections [FIAS], [FIASRooms] and [FIASKeyCoders] of Option.ini.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Where a card's room is: building, floor and room code, as the card data carries them.
struct TCardRoom {
  std::string BuildingCode;
  std::string FloorCode;
  std::string RoomCode;

  bool operator==(const TCardRoom&) const = default;
};

struct TFiasSettings {
  enum class TRole { Client, Server };
  enum class TLanguage { English, Chinese };

  // The controller's port (client role) or the one the service listens on (server role).
  int Port = 0;
  // The PMS's interface controller (client role).
  std::string Host;
  TRole Role = TRole::Client;
  // The link's character set, as iconv names it.
  std::string CodePage = "UTF-8";
  // Minutes without a record before the service checks the link with LS; at least 5.
  int LinkCheckMinutes = 5;
  // The building code of a room that [FIASRooms] does not map.
  std::string Building = "00";
  // The time of day of a departure without DT, in minutes after midnight.
  int CheckoutMinutes = 12 * 60;
  // The language of the clear texts (CT) for the clerk.
  TLanguage Language = TLanguage::English;
  // [FIASRooms]: the PMS's room number to the card's room, in the file's order.
  std::vector<std::pair<std::string, TCardRoom>> Rooms;
  // [FIASKeyCoders]: a key coder id (KC) to the encoder's number (1 the first).
  std::vector<std::pair<std::string, int>> KeyCoders;
};

// The settings of the file; empty when it has no [FIAS] section or no Port in it (no link).
// Raises std::runtime_error naming the section, key and value ("Option.ini [FIAS]
// Role=both: ...") for a value that can't be used: a port outside 1-65535, a client role
// without Host, an unknown role, code page or language, Chinese clear texts (Language=zh) on a
// code page that can't hold them, LinkCheckMinutes under 5 or no number, a CheckoutTime that is no
// HH:MM, a room map entry that is no B-F-R, a key coder that names no encoder of `encoderCount`.
std::optional<TFiasSettings> ReadFiasSettings(const std::string& settingsFile, int encoderCount);
