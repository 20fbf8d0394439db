/*
 * Turns the listening settings into checked rules, so a mistyped address or client list raises an
 * error naming its key before a listener gets the rules.
 */
#include "serving/ListenSettings.h"

#include <algorithm>
#include <asio/ip/address.hpp>
#include <chrono>
#include <stdexcept>

#include "settings/SysOptionUnit.h"

TListenRules ListenRules(const TSysOption& settings) {
  const auto settingError = [](const std::string& key, const std::string& value,
                               const std::string& why) {
    return std::runtime_error("Option.ini [SysOption] " + key + "=" + value + ": " + why);
  };
  TListenRules rules;
  rules.Address = settings.ListenAddress;
  if (!rules.Address.empty()) {
    // Only the error code matters here: the address is parsed as a check and kept as the text it
    // was.
    asio::error_code ec;
    asio::ip::make_address(rules.Address, ec);
    if (ec)
      throw settingError("ListenAddress", rules.Address,
                         "not an IP address (empty: every address)");
  }
  try {
    rules.Allowed = TAllowedClients(settings.AllowedClients);
  } catch (const std::invalid_argument& e) {
    throw settingError("AllowedClients", settings.AllowedClients,
                       "\"" + std::string(e.what()) +
                           "\" is not an address or network (as 192.168.1.20, 10.0.0.0/24, ::1)");
  }
  rules.RequestIdle = std::chrono::seconds(std::max(settings.RequestIdleSeconds, 0));
  // Clamped before the cast, since -1 as an unsigned size would become a huge number; a negative
  // setting ends as 0.
  rules.MaxPerClient = static_cast<std::size_t>(std::max(settings.MaxConnectionsPerClient, 0));
  return rules;
}
