// A simulated driver library says so at start, once in the log and once on standard output;
// a library without the simulator's SimulatedDevice function (a maker's) says nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Not;

struct KindCase {
  const char* kind;
  const char* portSetting;
  const char* startLine;
  const char* library;
  const char* simulatedLine;
};

const KindCase kKinds[] = {
    {"door", "DoorlockPortNo", kStartLine, "libNewICdll.so",
     "simulated encoder: no card is written"},
    {"hand", "HandPortNo", "手牌接口监听服务器已经启动...", "libHandTag.so",
     "simulated hand tag encoder: no tag is written"},
    {"member", "MemberPortNo", "会员卡接口监听服务器已经启动...", "libMemberCard.so",
     "simulated member card device: no card is read, written or printed"},
    {"police", "PolicePortNo", "公安接口监听服务器已经启动...", "libPoliceGuest.so",
     "simulated police system: no guest is looked up"},
};

// How often `text` occurs in `in`.
std::size_t Occurrences(const std::string& in, const std::string& text) {
  std::size_t count = 0;
  for (auto at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size()))
    ++count;
  return count;
}

// Starts the kind (its own port; the door-lock port elsewhere) and stops it in order.
void RunKind(ProgramFixture& program, const KindCase& c) {
  program.UseKind(c.kind, c.portSetting, c.startLine);
  program.WriteOptionIni("", "DoorlockPortNo=" + std::to_string(testsupport::FreePort()) + "\n");
  ASSERT_TRUE(program.Start()) << program.Output();
  EXPECT_EQ(program.Stop(), 0) << program.Output();
}

TEST(SimulatedDevice, EachSimulatorSaysSoOnceInTheLogAndOnStandardOutput) {
  for (const auto& c : kKinds) {
    SCOPED_TRACE(c.kind);
    ProgramFixture program;
    RunKind(program, c);
    const std::string out = program.Stdout();
    EXPECT_EQ(Occurrences(out, std::string(c.simulatedLine) + "\n"), 1u) << out;
    // Before the start line: the first thing that is read says what drives the kind.
    EXPECT_LT(out.find(c.simulatedLine), out.find(c.startLine)) << out;
    EXPECT_THAT(program.LogLines(), Contains(c.simulatedLine).Times(1));
  }
}

TEST(SimulatedDevice, AMakersLibrarySaysNothingOfASimulator) {
  for (const auto& c : kKinds) {
    SCOPED_TRACE(c.kind);
    ProgramFixture program;
    std::filesystem::copy_file(std::filesystem::path(DOORLOCK_SIMS_UNMARKED_DIR) / c.library,
                               program.Dir() / c.library,
                               std::filesystem::copy_options::overwrite_existing);
    RunKind(program, c);
    EXPECT_THAT(program.Stdout(), Not(HasSubstr("simulated"))) << program.Output();
    EXPECT_THAT(program.LogLines(), Each(Not(HasSubstr("simulated"))));
  }
}

}  // namespace
}  // namespace e2e
