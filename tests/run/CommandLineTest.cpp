// Reading the command line: the kind of the run, help, version, password, and usage errors.
#include <gtest/gtest.h>

#include "run/CommandLine.h"

namespace {

// Checks how an argument list becomes a TCommandLine, which lists end in EUsageError, and what
// UsageText says. The arguments are passed without the program's name. The kind is 1 unless --kind
// gives another, by name or number, after a space or an equals sign; when it is repeated the last
// one counts.
TEST(CommandLine, ChoosesTheKindByNameOrNumber) {
  const struct {
    std::vector<std::string> arguments;
    int32_t kind;
    bool help;
  } cases[] = {
      {{}, 1, false},
      {{"--kind", "door"}, 1, false},
      {{"--kind", "police"}, 2, false},
      {{"--kind", "member"}, 3, false},
      {{"--kind", "hand"}, 4, false},
      {{"--kind", "2"}, 2, false},
      {{"--kind=4"}, 4, false},
      {{"--kind=member"}, 3, false},
      {{"--kind", "hand", "--kind", "door"}, 1, false},
      {{"--help"}, 1, true},
      {{"--kind", "3", "--help"}, 3, true},
  };
  for (const auto& c : cases) {
    // A vector has no stream operator of its own, so PrintToString renders it for the trace.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const TCommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.Kind, c.kind);
    // Asking for help does not discard the kind given before it.
    EXPECT_EQ(line.Help, c.help);
  }
}

// Both flags are off by default, and --set-password may stand beside --kind.
TEST(CommandLine, TasksInsteadOfARun) {
  const struct {
    std::vector<std::string> arguments;
    bool version;
    bool setPassword;
  } cases[] = {
      {{}, false, false},
      {{"--version"}, true, false},
      {{"--set-password"}, false, true},
      {{"--kind", "hand", "--set-password"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const TCommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.Version, c.version);
    EXPECT_EQ(line.SetPassword, c.setPassword);
  }
}

// Names, numbers and options must match exactly, so Hand, 04 and --Kind are refused. The switches
// take no value, neither after an equals sign nor as the next argument, which also keeps a
// password from being given here.
TEST(CommandLine, UnknownOptionsAndValuesAreUsageErrors) {
  const std::vector<std::string> wrong[] = {
      {"--kind"},
      {"--kind", "Hand"},
      {"--kind", "5"},
      {"--kind", "0"},
      {"--kind="},
      {"--kind", "04"},
      {"-k", "hand"},
      {"hand"},
      {"--help=yes"},
      {"--kind", " 1"},
      {"--Kind=door"},
      {"--help", "extra"},
      {"--version=1"},
      {"--set-password", "secret"},
      {"--set-password=secret"},
  };
  for (const auto& arguments : wrong) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    EXPECT_THROW(ParseCommandLine(arguments), EUsageError);
  }
}

TEST(CommandLine, UsageNamesEveryKind) {
  const std::string usage = UsageText("VarnokMFDoorlock");
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(usage.rfind("Usage: VarnokMFDoorlock [--kind KIND] [--help]\n"
                        "       VarnokMFDoorlock --set-password\n"
                        "       VarnokMFDoorlock --version\n",
                        0),
            0u);
  // Each number must stand next to its name, in the pairs that the first test parses.
  for (const char* name : {"1, door", "2, police", "3, member", "4, hand"})
    EXPECT_NE(usage.find(name), std::string::npos) << name;
}

}  // namespace
