/*
 * Tests how the client splits a typed address into host and port, accepts a host alone, and writes
 * an address back for display. Tables pair each text with its expected result or with none, which
 * means that a usage error must be thrown. Brackets are the recurring rule: they surround IPv6
 * addresses only, are required when a port follows, and are removed from the parsed host.
 */
#include "client/ClientAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/ClientCommandLine.h"

namespace {

struct AddressCase {
  std::string text;
  std::optional<TClientAddress> address;  // none: a usage error
};

TEST(ClientAddress, HostAndPort) {
  // The ports 1 and 65535 are the accepted ends of the range, with 0 and 65536 just outside. A
  // port is digits only, so "+50" and "50x" fail, and brackets around an IPv4 address or a name
  // are refused.
  const AddressCase cases[] = {
      {"10.0.0.5:5010", TClientAddress{"10.0.0.5", 5010}},
      {"desk-2.hotel.local:1", TClientAddress{"desk-2.hotel.local", 1}},
      {"[::1]:5010", TClientAddress{"::1", 5010}},
      {"[fd12:3456::1]:65535", TClientAddress{"fd12:3456::1", 65535}},
      {"[::ffff:10.0.0.5]:5010", TClientAddress{"::ffff:10.0.0.5", 5010}},
      // An IPv6 address without brackets: where the port begins is a guess.
      {"::1:5010", std::nullopt},
      {"fd12:3456::1", std::nullopt},
      {"host", std::nullopt},
      {"host:", std::nullopt},
      {":5010", std::nullopt},
      {"host:0", std::nullopt},
      {"host:65536", std::nullopt},
      {"host:50x", std::nullopt},
      {"host:+50", std::nullopt},
      {"[::1]", std::nullopt},
      {"[::1]5010", std::nullopt},
      {"[::1:5010", std::nullopt},
      {"[]:5010", std::nullopt},
      {"[10.0.0.5]:5010", std::nullopt},
      {"[desk-2]:5010", std::nullopt},
      {"::1]:5010", std::nullopt},
  };
  for (const AddressCase& c : cases) {
    // Names the failing text, since every case shares the same expectation lines.
    SCOPED_TRACE(c.text);
    if (c.address)
      EXPECT_EQ(ParseHostAndPort("connect", c.text), *c.address);
    else
      EXPECT_THROW(ParseHostAndPort("connect", c.text), EClientUsageError);
  }
}

// The exact message matters here: it tells the user which form to type, and it builds the option
// name from the first argument, "connect" giving "--connect".
TEST(ClientAddress, BareIpv6IsRefusedAskingForBrackets) {
  try {
    ParseHostAndPort("connect", "::1:5010");
    FAIL() << "no usage error";
  } catch (const EClientUsageError& e) {
    EXPECT_STREQ(e.what(),
                 "--connect wants an IPv6 address in brackets, [IPv6]:PORT, not \"::1:5010\"");
  }
}

struct HostCase {
  std::string text;
  std::optional<std::string> host;  // none: a usage error
};

TEST(ClientAddress, HostAlone) {
  // Without a port to separate, a bare "::1" is unambiguous and allowed, as is a zone such as
  // "%lo". A text with a port is refused, and so is "a:b:c", whose colons don't make it an IPv6
  // address.
  const HostCase cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"desk-2", "desk-2"},
      {"::1", "::1"},
      {"[::1]", "::1"},
      {"fe80::1%lo", "fe80::1%lo"},
      {"", std::nullopt},
      {"10.0.0.5:8886", std::nullopt},
      {"[::1]:8886", std::nullopt},
      {"[::1", std::nullopt},
      {"[desk-2]", std::nullopt},
      {"a:b:c", std::nullopt},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.host)
      EXPECT_EQ(ParseHost("host", c.text), *c.host);
    else
      EXPECT_THROW(ParseHost("host", c.text), EClientUsageError);
  }
}

// Brackets are added back only for a host that is an IPv6 address, so the shown text has the form
// ParseHostAndPort accepts.
TEST(ClientAddress, ShownAsTyped) {
  EXPECT_EQ(ShownAddress("10.0.0.5", 5010), "10.0.0.5:5010");
  EXPECT_EQ(ShownAddress("desk-2", 8886), "desk-2:8886");
  EXPECT_EQ(ShownAddress("::1", 5010), "[::1]:5010");
}

}  // namespace
