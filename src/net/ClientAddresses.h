// IP addresses and networks as the settings write them, and the list of those a listener
// accepts connections from. Parsing and matching only: no sockets, no name look-ups.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An IPv4 or IPv6 address. An IPv4-mapped IPv6 address (::ffff:a.b.c.d), as a dual-stack
// socket shows an IPv4 peer, is held as the IPv4 address it carries.
struct TIpAddress {
  bool V6 = false;
  // In network order; IPv4 uses the first 4.
  std::array<uint8_t, 16> Bytes{};

  bool operator==(const TIpAddress&) const = default;
  auto operator<=>(const TIpAddress&) const = default;

  // An IPv4 address from its 4 bytes, an IPv6 one (mapped or not) from its 16.
  static TIpAddress V4Of(const std::array<uint8_t, 4>& bytes);
  static TIpAddress V6Of(const std::array<uint8_t, 16>& bytes);
  // The usual text: "192.168.1.20", "::1".
  std::string ToString() const;
};

// The address the text writes ("192.168.1.20", "::1", "::ffff:10.0.0.1"); nullopt when it
// writes none (a host name, a zone index, a shortened IPv4 form such as "10.1").
std::optional<TIpAddress> ParseIpAddress(std::string_view text);

// An address and the number of its leading bits a peer must share with it; a bare address
// is a network of one.
struct TIpNetwork {
  TIpAddress Base;
  int PrefixBits = 32;

  // An IPv4 peer also matches an IPv6 network by its mapped form (::ffff:0:0/96 holds every
  // IPv4 address); an IPv6 peer never matches an IPv4 network.
  bool Contains(const TIpAddress& peer) const;
};

// "10.0.0.0/24", "fe80::/10" or a bare address; the bits past the prefix are ignored. A
// mapped IPv6 network of 96 bits or more is held as its IPv4 network. Nullopt when the text
// is no such network (a prefix past the address's bits, a sign, a blank).
std::optional<TIpNetwork> ParseIpNetwork(std::string_view text);

// The addresses and networks whose peers may connect.
class TAllowedClients {
 public:
  // Anyone.
  TAllowedClients() = default;
  // A comma-separated list ("192.168.1.20, 10.0.0.0/24, ::1"), blanks around entries
  // ignored; a blank list allows anyone. Raises std::invalid_argument whose text is the first
  // entry that is no address or network (an empty entry between commas included).
  explicit TAllowedClients(std::string_view list);

  // True when the list allows anyone.
  bool Anyone() const { return Anyone_; }
  bool Allows(const TIpAddress& peer) const;

 private:
  bool Anyone_ = true;
  std::vector<TIpNetwork> Networks_;
};
