/*
 * Tests the step from command-line arguments to a finished call: the request document, host, port,
 * timeout and flags. ParseClientArguments runs without any connection, and ReadBack parses the
 * document it produced, so the request tests compare element texts by position instead of exact
 * markup. Wrong arguments must throw EClientUsageError.
 */
#include "client/ClientCommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

namespace {

using ::testing::ElementsAreArray;

using TArgs = std::vector<std::string>;

// The request's type and its children's texts by position, as the server reads them.
struct TReadBack {
  // The value of the root's type attribute; empty when there is none.
  std::string Type;
  std::vector<std::string> Children;
};

// A document that does not parse is reported with its text but does not stop the test; the result
// is then empty and the caller's comparisons fail as well.
TReadBack ReadBack(const std::string& document) {
  pugi::xml_document parsed;
  EXPECT_TRUE(parsed.load_string(document.c_str())) << document;
  TReadBack back;
  pugi::xml_node root = parsed.document_element();
  back.Type = root.attribute("type").value();
  // Element names are left out on purpose: position alone decides what a value means. An empty
  // element still adds an empty string and so keeps its place.
  for (pugi::xml_node child : root.children()) back.Children.push_back(child.text().get());
  return back;
}

// The three options an issue command can't do without.
const TArgs kStay = {"--room", "00-01-01", "--in", "2026-12-17 14:00", "--out", "2026-12-19 12:00"};

// Puts the extra arguments after a complete command, so each case spells out only what it is
// about.
TArgs Issue(const TArgs& more) {
  TArgs args = {"issue"};
  args.insert(args.end(), kStay.begin(), kStay.end());
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct IssueCase {
  const char* name;
  TArgs args;
  std::vector<std::string> children;
};

// Fields without an option are sent empty so that later ones keep their positions. Only the last,
// keep-open, may be absent: the list has 11 entries without either option, and 12 with --keep-open
// ("1") or --no-keep-open ("0").
TEST(ClientCommandLine, IssueRequestCarriesEachFieldAtItsPosition) {
  // The room is split at its first two dashes only, so "A-2-3-b" gives "A", "2" and "3-b". Times
  // are filled up to full seconds: "14:00" becomes "14:00:00", and a date alone means "00:00:00".
  const std::vector<IssueCase> cases = {
      {"example",
       Issue({"--guest", "张三", "--copy", "--keep-open"}),
       {"", "", "00", "01", "01", "张三", "2026-12-17", "14:00:00", "2026-12-19", "12:00:00", "1",
        "1"}},
      {"no keep-open element without the option",
       Issue({"--register-id", "R7"}),
       {"", "R7", "00", "01", "01", "", "2026-12-17", "14:00:00", "2026-12-19", "12:00:00", "0"}},
      {"keep-open cleared",
       Issue({"--no-keep-open"}),
       {"", "", "00", "01", "01", "", "2026-12-17", "14:00:00", "2026-12-19", "12:00:00", "0",
        "0"}},
      {"seconds, a room code holding '-' and options before the command",
       {"--guest=Ann", "issue", "--room", "A-2-3-b", "--in", "2026-01-02 03:04:05", "--out",
        "2026-01-03"},
       {"", "", "A", "2", "3-b", "Ann", "2026-01-02", "03:04:05", "2026-01-03", "00:00:00", "0"}},
  };
  for (const IssueCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TClientCall call = ParseClientArguments(c.args);
    const TReadBack back = ReadBack(call.Document);
    EXPECT_EQ(back.Type, "IssueCard");
    EXPECT_THAT(back.Children, ElementsAreArray(c.children));
  }
}

TEST(ClientCommandLine, ValuesAreEscapedForTheDocument) {
  const TClientCall call = ParseClientArguments(Issue({"--guest", "A&B <C>"}));
  // The search ends before the ">", which may stand unescaped in XML text, so its written form is
  // left open.
  EXPECT_NE(call.Document.find("A&amp;B &lt;C"), std::string::npos) << call.Document;
  // Position 5, counted from 0, is the guest; reading it back shows that the escaping is undone
  // exactly once.
  EXPECT_EQ(ReadBack(call.Document).Children.at(5), "A&B <C>");
}

TEST(ClientCommandLine, ReadAndEraseCarryOnlyTheirType) {
  for (const char* type : {"read", "erase"}) {
    const TReadBack back = ReadBack(ParseClientArguments({type}).Document);
    // The attribute comes back as a std::string, so the comparison is by content.
    EXPECT_EQ(back.Type, std::string(type) == "read" ? "ReadCard" : "EraseCard");
    EXPECT_TRUE(back.Children.empty());
  }
}

struct KindCase {
  TArgs args;
  std::string type;
  std::vector<std::string> children;
};

// The channel is an optional last element. Given alone, it still needs the unused texts before it:
// card 8001 with "alliance" gives "", "8001", three empty texts and "11". Named channels become
// numbers, "alliance" 11 and "hotel" -1, while a number such as -7 goes through as typed.
TEST(ClientCommandLine, OtherKindsRequestsCarryTheirFieldsAtTheirPositions) {
  const std::vector<KindCase> cases = {
      {{"hand-issue"}, "IssueHand", {}},
      {{"hand-read"}, "ReadHand", {}},
      {{"hand-erase"}, "EraseHand", {}},
      {{"member-write", "--card-no", "8001", "--text2", "x", "--text3", "y", "--text4", "z"},
       "WriteMemberCard",
       {"", "8001", "x", "y", "z"}},
      {{"member-write", "--card-no", "8001", "--channel", "alliance"},
       "WriteMemberCard",
       {"", "8001", "", "", "", "11"}},
      {{"member-write", "--card-no=A&B", "--channel", "-7"},
       "WriteMemberCard",
       {"", "A&B", "", "", "", "-7"}},
      {{"member-read"}, "ReadMemberCard", {"", "0"}},
      {{"member-read", "--read-flag", "--channel", "hotel"}, "ReadMemberCard", {"", "1", "-1"}},
      {{"member-read", "--channel", "11"}, "ReadMemberCard", {"", "0", "11"}},
      {{"member-print", "--card-no", "88888888", "--text", "\r\n当前消费:100\r\n卡内余额:300"},
       "PrintMemberCard",
       {"", "88888888", "\r\n当前消费:100\r\n卡内余额:300"}},
      {{"police"}, "GetGuest", {}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const TReadBack back = ReadBack(ParseClientArguments(c.args).Document);
    EXPECT_EQ(back.Type, c.type);
    // The print text must keep its carriage returns. The parser turns a literal CR LF into a
    // single LF by default, so this match also requires the request to write each CR as a
    // character reference.
    EXPECT_THAT(back.Children, ElementsAreArray(c.children));
  }
}

struct PortCase {
  TArgs args;
  int port;
};

// The port follows from the command, or for send from --kind, with 8886 when that is absent. An
// explicit --port wins over both, wherever it stands among the arguments.
TEST(ClientCommandLine, PortIsTheKindsUnlessGiven) {
  // A kind may be given by name or by number: "3" leads to the same port as "member".
  const std::vector<PortCase> cases = {
      {{"read"}, 8886},
      {{"hand-read"}, 8886},
      {{"member-read"}, 8883},
      {{"police"}, 8885},
      {{"erase", "--port", "9001"}, 9001},
      {{"--port=9002", "read"}, 9002},
      {{"send", "-"}, 8886},
      {{"send", "-", "--kind", "police"}, 8885},
      {{"send", "-", "--kind=member"}, 8883},
      {{"send", "-", "--kind", "hand"}, 8886},
      {{"send", "-", "--kind", "3"}, 8883},
      {{"send", "-", "--kind", "member", "--port", "7000"}, 7000},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(ParseClientArguments(c.args).Port, c.port);
  }
}

TEST(ClientCommandLine, CommonOptions) {
  const TClientCall call =
      ParseClientArguments({"read", "--host", "desk-2", "--timeout", "0.25", "--raw"});
  EXPECT_EQ(call.Host, "desk-2");
  // The timeout is typed in seconds and may have a fraction, so 0.25 becomes 250 milliseconds.
  EXPECT_EQ(call.Timeout, std::chrono::milliseconds(250));
  EXPECT_TRUE(call.Raw);

  // The same command without options shows the defaults.
  const TClientCall plain = ParseClientArguments({"read"});
  EXPECT_EQ(plain.Host, "127.0.0.1");
  EXPECT_EQ(plain.Timeout, std::chrono::seconds(30));
  EXPECT_FALSE(plain.Raw);

  // Brackets are optional around a host alone and are not part of the stored address.
  EXPECT_EQ(ParseClientArguments({"read", "--host", "[::1]"}).Host, "::1");
  EXPECT_EQ(ParseClientArguments({"read", "--host", "::1"}).Host, "::1");

  const TClientCall send = ParseClientArguments({"send", "request.xml"});
  EXPECT_EQ(send.SendFile, "request.xml");
  // With send the request comes from the named file, so parsing builds no document.
  EXPECT_TRUE(send.Document.empty());
}

TEST(ClientCommandLine, HelpWinsOverEverythingElse) {
  EXPECT_TRUE(ParseClientArguments({"--help"}).Help);
  // The unknown option would be a usage error by itself, so help has to be recognized before the
  // other arguments are judged.
  EXPECT_TRUE(ParseClientArguments({"issue", "--bogus", "--help"}).Help);
}

// Each case breaks one rule: a missing or unknown command, an option that belongs to another
// command, a flag given a value, an option lacking its value, a required option left out, or a
// value out of range.
TEST(ClientCommandLine, UsageErrors) {
  // Values just past a limit are included: ports 0 and 65536, month 13, and channel 2147483648,
  // one more than a 32-bit int holds. --keep-open and --no-keep-open are each valid but exclude
  // one another.
  const std::vector<TArgs> cases = {
      {},
      {"bogus"},
      {"read", "--bogus"},
      {"read", "--room", "00-01-01"},
      {"read", "--kind", "door"},
      {"read", "extra"},
      {"read", "--raw=1"},
      {"read", "--host"},
      {"read", "--host", ""},
      {"read", "--host", "10.0.0.5:8886"},
      {"read", "--port", "0"},
      {"read", "--port", "65536"},
      {"read", "--port", "88x"},
      {"read", "--timeout", "0"},
      {"read", "--timeout", "-1"},
      {"read", "--timeout", "soon"},
      {"issue", "--in", "2026-12-17 14:00", "--out", "2026-12-19 12:00"},
      {"issue", "--room", "00-01-01", "--out", "2026-12-19 12:00"},
      {"issue", "--room", "0001", "--in", "2026-12-17 14:00", "--out", "2026-12-19 12:00"},
      {"issue", "--room", "00-01-01", "--in", "2026-13-01 14:00", "--out", "2026-12-19"},
      {"issue", "--room", "00-01-01", "--in", "tomorrow", "--out", "2026-12-19"},
      Issue({"--keep-open", "--no-keep-open"}),
      {"send"},
      {"send", "a.xml", "b.xml"},
      {"send", "-", "--kind", "5"},
      {"send", "-", "--guest", "x"},
      {"member-write", "--text2", "x"},
      {"member-print", "--card-no", "1"},
      {"member-print", "--text", "hello"},
      {"member-read", "--channel", "gold"},
      {"member-read", "--channel", "2147483648"},
      {"member-read", "--read-flag=1"},
      {"hand-read", "--card-no", "1"},
      {"police", "--channel", "11"},
  };
  for (const TArgs& args : cases) {
    // Prints the argument list on failure, as these cases carry no names.
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_THROW(ParseClientArguments(args), EClientUsageError);
  }
}

}  // namespace
