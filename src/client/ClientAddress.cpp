/*
 * Splits and checks the host and port texts of options, and joins a host and port again for
 * messages. ParseHostAndPort and ParseHost share SplitAddress, which only separates the two parts;
 * the callers decide whether a port is required or refused, and ParsePort checks its value.
 */
#include "client/ClientAddress.h"

#include <asio/ip/address_v6.hpp>
#include <charconv>
#include <optional>

#include "client/ClientCommandLine.h"

namespace {

// Returns the exception and leaves the throw to the caller.
EClientUsageError Wants(const std::string& option, const std::string& what,
                        const std::string& text) {
  return EClientUsageError("--" + option + " wants " + what + ", not \"" + text + "\"");
}

// Uses the error code overload, so a bad address gives false instead of an exception.
bool IsIpv6Address(const std::string& text) {
  asio::error_code ec;
  asio::ip::make_address_v6(text, ec);
  return !ec;
}

// A host and, when a ':' follows it, the text after that ':'.
struct THostAndPort {
  std::string Host;
  std::optional<std::string> Port;
};

// "[IPv6]" or "[IPv6]:PORT"; "HOST" or "HOST:PORT" with a host without ':' or brackets. None
// for anything else: an IPv6 address without brackets, brackets around no IPv6 address or
// left open, no host.
std::optional<THostAndPort> SplitAddress(const std::string& text) {
  THostAndPort split;
  std::string rest;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return std::nullopt;
    split.Host = text.substr(1, close - 1);
    if (!IsIpv6Address(split.Host)) return std::nullopt;
    rest = text.substr(close + 1);
  } else {
    const std::size_t colon = text.find(':');
    // Without a ':' the length is npos, and the whole text becomes the host.
    split.Host = text.substr(0, colon);
    if (split.Host.empty() || split.Host.find_first_of("[]") != std::string::npos)
      return std::nullopt;
    if (colon != std::string::npos) rest = text.substr(colon);
  }
  if (rest.empty()) return split;
  // The rest still has its ':' in front: "[::1]:5010" leaves ":5010" and passes, while "[::1]x"
  // and "a:b:c" are refused here.
  if (rest.front() != ':' || rest.find(':', 1) != std::string::npos) return std::nullopt;
  // Can be empty, as for "desk-2:". That still counts as a port given: ParsePort refuses its
  // value, and ParseHost refuses its presence.
  split.Port = rest.substr(1);
  return split;
}

// More than one ':' and no brackets: an IPv6 address as it stands.
bool LooksLikeBareIpv6(const std::string& text) {
  const std::size_t colon = text.find(':');
  return !text.starts_with('[') && colon != std::string::npos &&
         text.find(':', colon + 1) != std::string::npos;
}

}  // namespace

TClientAddress ParseHostAndPort(const std::string& option, const std::string& text) {
  const auto split = SplitAddress(text);
  // Tested before the general message, so that "::1:5010" gets the hint about brackets.
  if (!split && LooksLikeBareIpv6(text))
    throw Wants(option, "an IPv6 address in brackets, [IPv6]:PORT", text);
  if (!split || !split->Port) throw Wants(option, "HOST:PORT or [IPv6]:PORT", text);
  return {split->Host, ParsePort(option, *split->Port)};
}

std::string ParseHost(const std::string& option, const std::string& text) {
  // Has to come before SplitAddress, which refuses an IPv6 address without brackets.
  if (LooksLikeBareIpv6(text) && IsIpv6Address(text)) return text;
  const auto split = SplitAddress(text);
  if (!split) throw Wants(option, "a host name or address", text);
  if (split->Port) throw Wants(option, "a host without a port (--port gives the port)", text);
  return split->Host;
}

int ParsePort(const std::string& option, const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The test of stop refuses trailing characters, as in "80x"; a number too large for int sets
  // error.
  if (text.empty() || error != std::errc() || stop != end || value < 1 || value > 65535)
    throw Wants(option, "a port number from 1 to 65535", text);
  return value;
}

std::string ShownAddress(const std::string& host, int port) {
  // A ':' in the host marks an IPv6 address, whose own colons would run into the port's without
  // brackets.
  const std::string shown = host.find(':') == std::string::npos ? host : "[" + host + "]";
  return shown + ":" + std::to_string(port);
}
