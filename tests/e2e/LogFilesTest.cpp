// The program's log files as its settings make them: created for owner and group only, old
// days' files deleted at start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ProgramFixture.h"
#include "text/DateTime.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string LogNameOf(TDateTime day) {
  return FormatDateTime("yyyymmdd", day) + ".LOG";
}

TEST(LogFiles, TheDaysFileIsTheGroupsAloneAndKeepLogDaysDeletesOldOnesAtStart) {
  ProgramFixture program;
  program.WriteOptionIni("", "NewLogEachDay=1\nKeepLogDays=3\n");
  const TDateTime now = SystemNow();
  const std::string old = LogNameOf(now - 30), recent = LogNameOf(now - 2);
  program.WriteFile(old, "old\r\n");
  program.WriteFile(recent, "recent\r\n");

  // Whatever umask the service manager gives it.
  const mode_t saved = ::umask(0);
  const auto started = program.Start();
  ::umask(saved);
  ASSERT_TRUE(started) << program.Output();
  const Exchange read = Serve(program.Port(), ReadCardRequest());
  EXPECT_EQ(read.reply, Answer(kReadCardOk)) << program.Output();
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();

  EXPECT_FALSE(fs::exists(program.Dir() / old));
  EXPECT_TRUE(fs::exists(program.Dir() / recent));
  const fs::path today = program.Dir() / LogNameOf(SystemNow());
  ASSERT_TRUE(fs::exists(today)) << program.Output();
  EXPECT_EQ(fs::status(today).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace e2e
