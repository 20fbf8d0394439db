// Addresses on the client's command line: a host (a name, an IPv4 address, an IPv6 address),
// a port, and the two together as HOST:PORT. One reading for every command, so that an IPv6
// address is written the same way to each.
#pragma once

#include <string>

// A server to connect to; its host as the resolver takes it (an IPv6 address without brackets).
struct TClientAddress {
  std::string Host;
  int Port = 0;

  bool operator==(const TClientAddress&) const = default;
};

// The value of `--option HOST:PORT`: "desk-2:5010", "10.0.0.5:5010", "[::1]:5010" (the
// brackets taken off). An IPv6 address without brackets is refused: its last ':' could as well
// be the address's own as begin the port. Raises EClientUsageError naming the option.
TClientAddress ParseHostAndPort(const std::string& option, const std::string& text);

// The value of `--option HOST`: a name or an IPv4 address as it stands, an IPv6 address with or
// without brackets (taken off). A port is refused: it has an option of its own. Raises
// EClientUsageError naming the option.
std::string ParseHost(const std::string& option, const std::string& text);

// The value of `--option PORT`: a whole number from 1 to 65535. Raises EClientUsageError
// naming the option.
int ParsePort(const std::string& option, const std::string& text);

// The address for a message, as it would be typed: "10.0.0.5:5010", "[::1]:5010".
std::string ShownAddress(const std::string& host, int port);
