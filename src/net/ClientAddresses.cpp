/*
 * Turns the text of a client list into networks and tests peers against them. Each entry goes from
 * TAllowedClients through ParseIpNetwork to ParseIpAddress, and Allows asks each network in turn
 * until one contains the peer. Mapped IPv6 addresses are folded into IPv4 when built, and matching
 * widens IPv4 back to 16 bytes, so one prefix comparison serves both families.
 */
#include "net/ClientAddresses.h"

#include <algorithm>
#include <asio/ip/address.hpp>
#include <stdexcept>

namespace {

// The leading 12 bytes of an IPv4-mapped IPv6 address.
constexpr std::array<uint8_t, 12> kMappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// The result is a view into the caller's text and lives no longer than it.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool MappedV4(const std::array<uint8_t, 16>& bytes) {
  return std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), bytes.begin());
}

// The 16 bytes of an address as IPv6 (an IPv4 address in its mapped form).
std::array<uint8_t, 16> V6Bytes(const TIpAddress& address) {
  if (address.V6) return address.Bytes;
  std::array<uint8_t, 16> bytes{};
  std::copy(kMappedPrefix.begin(), kMappedPrefix.end(), bytes.begin());
  std::copy(address.Bytes.begin(), address.Bytes.begin() + 4, bytes.begin() + 12);
  return bytes;
}

// Compares whole bytes, then the leading bits of the last one: 20 bits give masks 0xff, 0xff and
// 0xf0. With 0 bits everything matches; more than 128 would run past the arrays.
bool SamePrefix(const std::array<uint8_t, 16>& a, const std::array<uint8_t, 16>& b, int bits) {
  for (int i = 0; bits > 0; ++i, bits -= 8) {
    const int mask = bits >= 8 ? 0xff : (0xff << (8 - bits)) & 0xff;
    if (((a[i] ^ b[i]) & mask) != 0) return false;
  }
  return true;
}

}  // namespace

TIpAddress TIpAddress::V4Of(const std::array<uint8_t, 4>& bytes) {
  TIpAddress address;
  // The other 12 bytes stay zero, which the defaulted comparisons rely on, as they look at all 16.
  std::copy(bytes.begin(), bytes.end(), address.Bytes.begin());
  return address;
}

TIpAddress TIpAddress::V6Of(const std::array<uint8_t, 16>& bytes) {
  if (MappedV4(bytes)) return V4Of({bytes[12], bytes[13], bytes[14], bytes[15]});
  TIpAddress address;
  address.V6 = true;
  address.Bytes = bytes;
  return address;
}

std::string TIpAddress::ToString() const {
  if (V6) return asio::ip::address_v6(Bytes).to_string();
  return asio::ip::address_v4({Bytes[0], Bytes[1], Bytes[2], Bytes[3]}).to_string();
}

std::optional<TIpAddress> ParseIpAddress(std::string_view text) {
  // No zone index ("fe80::1%eth0"): it names an interface of this machine, not a peer.
  if (text.empty() || text.find_first_of("%/ \t") != std::string_view::npos) return std::nullopt;
  const std::string copy(text);
  asio::error_code ec;
  // A colon occurs in every IPv6 text and in no IPv4 one, so it picks the parser.
  if (copy.find(':') == std::string::npos) {
    const auto v4 = asio::ip::make_address_v4(copy.c_str(), ec);
    if (ec) return std::nullopt;
    return TIpAddress::V4Of(v4.to_bytes());
  }
  const auto v6 = asio::ip::make_address_v6(copy.c_str(), ec);
  if (ec) return std::nullopt;
  return TIpAddress::V6Of(v6.to_bytes());
}

bool TIpNetwork::Contains(const TIpAddress& peer) const {
  if (!Base.V6) return !peer.V6 && SamePrefix(V6Bytes(Base), V6Bytes(peer), 96 + PrefixBits);
  return SamePrefix(Base.Bytes, V6Bytes(peer), PrefixBits);
}

std::optional<TIpNetwork> ParseIpNetwork(std::string_view text) {
  const size_t slash = text.find('/');
  const auto address = ParseIpAddress(text.substr(0, slash));
  if (!address) return std::nullopt;
  // Written in IPv6: a mapped address counts 96 bits before its IPv4 part.
  const bool writtenV6 = text.substr(0, slash).find(':') != std::string_view::npos;
  const int bits = writtenV6 ? 128 : 32;
  int prefix = bits;
  if (slash != std::string_view::npos) {
    const std::string_view digits = text.substr(slash + 1);
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    prefix = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      prefix = prefix * 10 + (c - '0');
    }
    if (prefix > bits) return std::nullopt;
  }
  if (writtenV6 && !address->V6) {
    // A mapped network: IPv4 when it lies wholly in the mapped range, else IPv6 as written.
    if (prefix >= 96) return TIpNetwork{*address, prefix - 96};
    // A prefix under 96 also covers addresses outside the mapped range, so the folded base is
    // widened to its 16 bytes again.
    return TIpNetwork{TIpAddress{true, V6Bytes(*address)}, prefix};
  }
  return TIpNetwork{*address, prefix};
}

TAllowedClients::TAllowedClients(std::string_view list) {
  // Leaves Anyone_ at its default of true; any other list turns it off before the first entry is
  // read.
  if (Trimmed(list).empty()) return;
  Anyone_ = false;
  for (;;) {
    const size_t comma = list.find(',');
    const std::string_view entry = Trimmed(list.substr(0, comma));
    const auto network = ParseIpNetwork(entry);
    if (!network) throw std::invalid_argument(std::string(entry));
    Networks_.push_back(*network);
    // Tested after the entry is parsed, so a trailing comma leads to one more, empty entry, which
    // throws.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

bool TAllowedClients::Allows(const TIpAddress& peer) const {
  if (Anyone_) return true;
  for (const auto& network : Networks_)
    if (network.Contains(peer)) return true;
  return false;
}
