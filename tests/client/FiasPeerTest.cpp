/*
 * Checks how a command line and a given time become the FIAS record to send, and how the peer's
 * address is split. One parameterised test covers both good and refused lines: an empty expected
 * record means EClientUsageError. The time is passed in, so the dates in the records are fixed.
 */
#include "client/FiasPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ClientCommandLine.h"

namespace {

struct PeerCase {
  // Becomes part of the test's name, so letters, digits and underscores only, and no duplicates.
  std::string name;
  std::vector<std::string> arguments;
  std::string record;  // the record's text without DA and TI; empty: a usage error
};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const PeerCase& c, std::ostream* os) {
  *os << c.name;
}

class FiasPeerArgumentsTest : public ::testing::TestWithParam<PeerCase> {};

TEST_P(FiasPeerArgumentsTest, CommandLineToRecord) {
  TDateTimeParts now;
  // Seconds stay unset and count as 0, which gives the TI of 101500.
  now.Year = 2026, now.Month = 12, now.Day = 17, now.Hour = 10, now.Minute = 15;
  if (GetParam().record.empty()) {
    EXPECT_THROW(ParseFiasPeerArguments(GetParam().arguments, EncodeDateTime(now)),
                 EClientUsageError);
    return;
  }
  TFiasRecord record = ParseFiasPeerArguments(GetParam().arguments, EncodeDateTime(now)).Record;
  EXPECT_EQ(record.Field("DA"), "261217");
  EXPECT_EQ(record.Field("TI"), "101500");
  // Both fields were checked above; removing them keeps the cases free of the clock.
  std::erase_if(record.Fields, [](const auto& f) { return f.first == "DA" || f.first == "TI"; });
  EXPECT_EQ(record.Text(), GetParam().record);
}

// Without --arrival, GA is the day of the given time, 261217; without --kc and --workstation, KC1
// and WSFIAS-TEST are filled in. --duplicate turns KTN into KTD.
INSTANTIATE_TEST_SUITE_P(
    Lines, FiasPeerArgumentsTest,
    ::testing::Values(
        PeerCase{"Key",
                 {"--listen", "5010", "key", "--kc", "2", "--room", "1203", "--departure",
                  "2026-12-20", "--guest", "A B", "--reservation=77"},
                 "KR|KC2|WSFIAS-TEST|KTN|RN1203|GA261217|GD261220|GNA B|G#77|"},
        PeerCase{"Duplicate",
                 {"--connect", "10.0.0.5:5010", "key", "--room", "803", "--departure", "2026-12-20",
                  "--arrival", "2026-12-18", "--departure-time", "11:00", "--duplicate"},
                 "KR|KC1|WSFIAS-TEST|KTD|RN803|GA261218|GD261220|DT11:00|"},
        PeerCase{
            "Delete", {"--listen=5010", "delete", "--room", "1203"}, "KD|KC1|WSFIAS-TEST|RN1203|"},
        PeerCase{"Read",
                 {"--listen", "5010", "read", "--kc", "EC2", "--workstation", "FO1"},
                 "KZ|KCEC2|WSFO1|"},
        PeerCase{"KeyWithoutDeparture", {"--listen", "5010", "key", "--room", "1203"}, ""},
        PeerCase{"ListenAndConnect", {"--listen", "1", "--connect", "h:2", "read"}, ""},
        PeerCase{"NeitherListenNorConnect", {"read"}, ""},
        PeerCase{"ConnectWithoutPort", {"--connect", "host", "read"}, ""},
        PeerCase{"ConnectToIpv6WithoutBrackets", {"--connect", "::1:5010", "read"}, ""},
        PeerCase{"OptionOfAnotherCommand", {"--listen", "5010", "read", "--room", "1203"}, ""},
        PeerCase{"UnknownCommand", {"--listen", "5010", "erase"}, ""}),
    [](const auto& info) { return info.param.name; });

TEST(FiasPeerArguments, ConnectTakesTheBracketsOffAnIpv6Host) {
  const TFiasPeerCall call =
      ParseFiasPeerArguments({"--connect", "[::1]:5010", "read"}, SystemNow());
  EXPECT_EQ(call.Host, "::1");
  EXPECT_EQ(call.Port, 5010);
  // A call that connects has no listen port; the two options exclude each other.
  EXPECT_FALSE(call.ListenPort);
}

}  // namespace
