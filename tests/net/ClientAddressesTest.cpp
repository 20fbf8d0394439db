// Addresses, networks and the allow-list as the settings write them.
#include "net/ClientAddresses.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Checks the allow-list's reading and matching from the bottom up: single addresses, then networks
// with a prefix, then whole lists. The tests walk tables of literal cases, and SCOPED_TRACE names
// the case in a failure. The network and list tests turn their peers into addresses through
// Address, so they rest on the ParseIpAddress behaviour that the first test pins down.
TIpAddress Address(const char* text) {
  const auto address = ParseIpAddress(text);
  // ASSERT_TRUE can't be used in a function that returns a value. A bad literal is recorded as a
  // failure here, and the fallback below keeps the caller running on a default address.
  EXPECT_TRUE(address) << text;
  return address.value_or(TIpAddress{});
}

TEST(ClientAddresses, AddressesAreReadAsWrittenAndMappedOnesAsIpv4) {
  const struct {
    const char* text;
    bool v6;
    const char* shown;  // nullptr: no address
  } cases[] = {
      {"192.168.1.20", false, "192.168.1.20"},
      {"0.0.0.0", false, "0.0.0.0"},
      {"255.255.255.255", false, "255.255.255.255"},
      {"::1", true, "::1"},
      {"::", true, "::"},
      {"FE80::0:1", true, "fe80::1"},
      {"2001:db8::8:800:200c:417a", true, "2001:db8::8:800:200c:417a"},
      // What a dual-stack socket shows for an IPv4 peer is that peer.
      {"::ffff:10.0.0.1", false, "10.0.0.1"},
      {"::ffff:a00:1", false, "10.0.0.1"},
      // IPv4-compatible (deprecated) form: no mapped address.
      {"::10.0.0.1", true, "::10.0.0.1"},
      {"", false, nullptr},
      {"10.1", false, nullptr},
      {"10.0.0.256", false, nullptr},
      {"10.0.0.1.", false, nullptr},
      {" 10.0.0.1", false, nullptr},
      {"pms.hotel.local", false, nullptr},
      {"localhost", false, nullptr},
      {"fe80::1%lo", false, nullptr},
      {"1::2::3", false, nullptr},
      {"12345::", false, nullptr},
      {"10.0.0.0/24", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = ParseIpAddress(c.text);
    if (c.shown == nullptr) {
      // The streamed text is evaluated only if the expectation fails, which is just when there is
      // an address to dereference.
      EXPECT_FALSE(address) << address->ToString();
      continue;
    }
    ASSERT_TRUE(address);
    // A mapped address gives up its IPv6 form altogether: ::ffff:a00:1 ends in the bytes 0a 00 00
    // 01, so V6 is false and it shows as 10.0.0.1.
    EXPECT_EQ(address->V6, c.v6);
    // The text is the normalized form, not the input: FE80::0:1 comes back as fe80::1.
    EXPECT_EQ(address->ToString(), c.shown);
  }
}

TEST(ClientAddresses, NetworksHoldThePeersThatShareTheirPrefix) {
  const struct {
    const char* network;
    const char* peer;
    bool contains;
  } cases[] = {
      {"192.168.1.20", "192.168.1.20", true},
      {"192.168.1.20", "192.168.1.21", false},
      {"10.0.0.0/24", "10.0.0.0", true},
      {"10.0.0.0/24", "10.0.0.255", true},
      {"10.0.0.0/24", "10.0.1.0", false},
      {"10.0.0.0/24", "9.255.255.255", false},
      // A prefix that ends inside a byte.
      {"10.0.0.64/26", "10.0.0.127", true},
      {"10.0.0.64/26", "10.0.0.128", false},
      {"10.0.0.64/26", "10.0.0.63", false},
      {"172.16.0.0/12", "172.31.255.1", true},
      {"172.16.0.0/12", "172.32.0.1", false},
      // Bits past the prefix don't count.
      {"10.0.0.99/24", "10.0.0.1", true},
      {"0.0.0.0/0", "203.0.113.9", true},
      {"0.0.0.0/0", "::1", false},
      {"::1", "::1", true},
      {"::1", "::2", false},
      {"::1", "127.0.0.1", false},
      {"fd00::/8", "fd12:3456::1", true},
      {"fd00::/8", "fe00::1", false},
      {"fe80::/10", "febf::1", true},
      {"fe80::/10", "fec0::1", false},
      {"2001:db8::/127", "2001:db8::1", true},
      {"2001:db8::/127", "2001:db8::2", false},
      {"::/0", "2001:db8::1", true},
      {"::/0", "10.0.0.1", true},  // every IPv4 address has its mapped form
      // An IPv4 peer seen through a dual-stack socket.
      {"192.168.1.20", "::ffff:192.168.1.20", true},
      {"192.168.1.0/24", "::ffff:192.168.1.99", true},
      {"192.168.1.0/24", "::ffff:192.168.2.1", false},
      // Mapped networks written in IPv6.
      {"::ffff:192.168.1.0/120", "192.168.1.7", true},
      {"::ffff:192.168.1.0/120", "192.168.2.7", false},
      {"::ffff:0:0/96", "8.8.8.8", true},
      {"::ffff:0:0/96", "::1", false},
      {"::ffff:0.0.0.0/80", "8.8.8.8", true},
      {"::ffff:0.0.0.0/80", "::1", true},  // the first 80 bits are all 0 there too
      {"::ffff:0.0.0.0/80", "1::1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.network) + " holds " + c.peer);
    const auto network = ParseIpNetwork(c.network);
    ASSERT_TRUE(network);
    EXPECT_EQ(network->Contains(Address(c.peer)), c.contains);
  }
}

// A prefix length is plain decimal digits, with no sign, space, hex or padding zeros, and at most
// 32 for IPv4 or 128 for IPv6 as written. Wildcards and ranges are no notation for a network.
TEST(ClientAddresses, NetworksOutsideTheirAddressesBitsAreNoNetworks) {
  for (const char* text : {"10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0.0/-1", "10.0.0.0/+8",
                           "10.0.0.0/8/8", "10.0.0.0/ 8", "10.0.0.0/0x8", "10.0.0.0/0008", "/24",
                           "10.0.0.*", "10.0.0.0-10.0.0.9", "::ffff:0:0/129"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseIpNetwork(text));
  }
  // Both ends of the range are valid: 0 bits, and below the full 128.
  EXPECT_EQ(ParseIpNetwork("10.0.0.0/0")->PrefixBits, 0);
  EXPECT_EQ(ParseIpNetwork("::/128")->PrefixBits, 128);
  // A mapped network keeps its prefix counted in IPv4 bits: 104 less the 96 bits of the mapped
  // prefix leaves 8.
  EXPECT_EQ(ParseIpNetwork("::ffff:10.0.0.0/104")->PrefixBits, 8);
}

TEST(ClientAddresses, TheListAllowsItsEntriesOrAnyoneWhenBlank) {
  const struct {
    const char* list;
    const char* peer;
    bool allowed;
  } cases[] = {
      {"", "203.0.113.9", true},
      {"  ", "::1", true},
      {"192.168.1.20, 10.0.0.0/24, ::1", "192.168.1.20", true},
      {"192.168.1.20, 10.0.0.0/24, ::1", "10.0.0.77", true},
      {"192.168.1.20, 10.0.0.0/24, ::1", "::1", true},
      {"192.168.1.20, 10.0.0.0/24, ::1", "::ffff:10.0.0.77", true},
      {"192.168.1.20, 10.0.0.0/24, ::1", "127.0.0.1", false},
      {"192.168.1.20, 10.0.0.0/24, ::1", "192.168.1.21", false},
      {"192.168.1.20, 10.0.0.0/24, ::1", "::2", false},
      {"192.168.1.20,10.0.0.0/24,::1", "10.0.0.1", true},
      {"\t127.0.0.0/8 ", "127.0.0.2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("[") + c.list + "] allows " + c.peer);
    const TAllowedClients allowed(c.list);
    // The expected value comes from the text itself: only a list of nothing but spaces and tabs
    // admits anyone.
    EXPECT_EQ(allowed.Anyone(),
              std::string_view(c.list).find_first_not_of(" \t") == std::string_view::npos);
    EXPECT_EQ(allowed.Allows(Address(c.peer)), c.allowed);
  }
  // A default-constructed list behaves like a blank one.
  EXPECT_TRUE(TAllowedClients().Allows(Address("::1")));
}

// The exception's text is exactly the offending entry, without the blanks around it. Commas alone
// separate entries, so a space or semicolon between two addresses makes one bad entry that is
// reported whole.
TEST(ClientAddresses, ABadEntryEndsTheListWithItsText) {
  const struct {
    const char* list;
    const char* entry;
  } cases[] = {
      {"192.168.1.20, 10.0.0.0/33, ::1", "10.0.0.0/33"},
      {"192.168.1.20 10.0.0.1", "192.168.1.20 10.0.0.1"},  // a comma forgotten
      {"192.168.1.20; 10.0.0.1", "192.168.1.20; 10.0.0.1"},
      {"pms.hotel.local", "pms.hotel.local"},
      {"10.0.0.1,", ""},  // an empty entry is no address: the list must not mean anyone
      {", 10.0.0.1", ""},
      {"10.0.0.1,,::1", ""},
      {"10.0.0.1, fe80::1%eth0", "fe80::1%eth0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    // EXPECT_THROW would check the type but not the message, so the exception is caught by hand.
    try {
      TAllowedClients allowed(c.list);
      // Reached only when the constructor accepted the list.
      ADD_FAILURE() << "read as a list";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.entry);
    }
  }
}

}  // namespace
