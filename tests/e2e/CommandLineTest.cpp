// The program's command line: help, usage errors, and a kind's library that lacks a function.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(CommandLine, HelpAndUsageErrors) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    bool usageOnStdout;
  } cases[] = {
      {{"--help"}, 0, true},
      {{"--kind", "hotel"}, 2, false},
      {{"--kind"}, 2, false},
      {{"--verbose"}, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ProgramFixture program;
    program.SetArguments(c.arguments);
    program.Launch();
    EXPECT_EQ(program.WaitForExit(), c.status) << program.Output();
    const std::string usage = c.usageOnStdout ? program.Stdout() : program.Stderr();
    EXPECT_THAT(usage, HasSubstr("Usage: "));
    EXPECT_THAT(usage, HasSubstr("--kind"));
    EXPECT_THAT(c.usageOnStdout ? program.Stderr() : program.Stdout(), IsEmpty());
    // Nothing started: no log.
    EXPECT_THAT(program.LogText(), IsEmpty());
  }
}

// Another library in the kind's place lacks the kind's functions: the program does not start
// and names the missing function.
TEST(CommandLine, KindLibraryLackingAFunctionEndsTheProgram) {
  const struct {
    const char* kind;
    const char* file;
    const char* function;
  } cases[] = {
      {"hand", "libHandTag.so", "HandOpenPort"},
      {"member", "libMemberCard.so", "MemberOpenPort"},
      {"police", "libPoliceGuest.so", "GetGuest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ProgramFixture program;
    program.RemoveFile(c.file);
    std::filesystem::copy_file(program.Dir() / "libNewICdll.so", program.Dir() / c.file);
    program.SetArguments({"--kind", c.kind});
    program.WriteOptionIni();
    program.Launch();
    const int status = program.WaitForExit();
    EXPECT_GT(status, 0) << program.Output();
    EXPECT_LT(status, 1000) << "ended by a signal\n" << program.Output();
    EXPECT_THAT(program.Stderr(), HasSubstr(std::string(c.file) + " 中找不到函数 " + c.function));
    EXPECT_THAT(program.LogText(), HasSubstr(c.function));
  }
}

}  // namespace
}  // namespace e2e
