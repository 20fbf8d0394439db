// The administrator password changed without windows, and the version, on the real program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CommandRun.h"
#include "ProgramFixture.h"
#include "admin/AdminPassword.h"
#include "settings/IniFileUnit.h"
#include "settings/SysOptionUnit.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::TCommandResult;

// Settings with a clear password and keys of every section that a save must keep.
constexpr const char* kSettings =
    "[SysOption]\nPassword=old\nDoorlockPortNo=9000\nScanPortNo=1234\n"
    "[DoorlockOption]\nPortName=COM3\nLoss=0\n"
    "[Database]\nConnection=host=desk-db dbname=doorlock\n";

// GoogleTest builds a new fixture object per test, so a password saved by one test can't reach the
// next: SetUp puts kSettings back before the body runs.
class SetPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override { program.WriteRawOptionIni(kSettings); }

  std::string Program() const { return (program.Dir() / "VarnokMFDoorlock").string(); }
  std::string SettingsPath() const { return (program.Dir() / "Option.ini").string(); }
  std::string SettingsText() const { return testsupport::ReadFile(SettingsPath()); }

  // Whether the password prompt accepts the entry with the settings as the file now holds them.
  bool PromptAccepts(const std::string& entered) const {
    // Loading a fresh object from disk on each call tests what the program saved, not a value kept
    // in memory.
    TSysOption saved(SettingsPath());
    saved.Load();
    const bool accepted = AdminPasswordMatches(saved, entered);
    return accepted;
  }

  ProgramFixture program;
};

TEST_F(SetPasswordTest, PipedEntriesSaveTheHashAndKeepEveryOtherKey) {
  // The first entry has outer spaces and the second has none, yet they must count as equal:
  // entries are trimmed before they are compared, while the space inside "n3w pass" stays.
  const TCommandResult run =
      testsupport::RunCommand(Program(), {"--set-password"}, "  n3w pass \nn3w pass\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "管理员密码更改成功！\n");
  EXPECT_THAT(run.err, IsEmpty()) << "no prompts when the input is no terminal";
  EXPECT_TRUE(PromptAccepts("n3w pass"));
  EXPECT_TRUE(PromptAccepts(" n3w pass"));
  EXPECT_FALSE(PromptAccepts("old"));
  // Searching for the start of the password finds clear text whether it was saved trimmed or not.
  EXPECT_THAT(SettingsText(), Not(HasSubstr("n3w")));

  TIniFile file(SettingsPath());
  EXPECT_EQ(file.ReadString("SysOption", "DoorlockPortNo", ""), "9000");
  EXPECT_EQ(file.ReadString("SysOption", "ScanPortNo", ""), "1234");
  EXPECT_EQ(file.ReadString("DoorlockOption", "PortName", ""), "COM3");
  EXPECT_EQ(file.ReadString("DoorlockOption", "Loss", ""), "0");
  // This value holds "=" signs itself, so the save must split a line at its first "=" and keep the
  // rest whole.
  EXPECT_EQ(file.ReadString("Database", "Connection", ""), "host=desk-db dbname=doorlock");
  // Nothing of a run started.
  EXPECT_THAT(program.LogText(), IsEmpty());
}

TEST_F(SetPasswordTest, OnATerminalAsksTwiceWithoutEcho) {
  testsupport::TerminalRun run(Program(), {"--set-password"});
  // Typing before the prompt appears could reach the terminal while echo is still on, and the
  // secret would then be shown. The colon keeps this text from matching the second prompt.
  ASSERT_TRUE(run.WaitFor("新密码：")) << run.Shown();
  run.Type("t3rm-secret\n");
  ASSERT_TRUE(run.WaitFor("新密码确认：")) << run.Shown();
  run.Type("t3rm-secret\n");
  EXPECT_EQ(run.Wait(), 0) << run.Shown();
  EXPECT_THAT(run.Shown(), HasSubstr("管理员密码更改成功！"));
  EXPECT_THAT(run.Shown(), Not(HasSubstr("t3rm-secret")));
  EXPECT_TRUE(PromptAccepts("t3rm-secret"));
}

TEST_F(SetPasswordTest, FailuresLeaveTheFileAsItWas) {
  // The entries differ in the case of one letter, so the comparison has to be case-sensitive.
  const TCommandResult mismatch =
      testsupport::RunCommand(Program(), {"--set-password"}, "secret\nsecreT\n");
  EXPECT_EQ(mismatch.status, 1);
  EXPECT_THAT(mismatch.err, HasSubstr("您两次输入的密码不一致，请重新输入！"));
  // Comparing the whole text also catches a rewrite that keeps the values but changes the layout.
  EXPECT_EQ(SettingsText(), kSettings);
  EXPECT_TRUE(PromptAccepts("old"));

  // A directory in the settings file's place can't be written, also by root.
  std::filesystem::remove(SettingsPath());
  // The file has to be removed first, because create_directory fails while a regular file holds
  // the name.
  std::filesystem::create_directory(SettingsPath());
  const TCommandResult unwritable =
      testsupport::RunCommand(Program(), {"--set-password"}, "secret\nsecret\n");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.err, "Unable to write to " + SettingsPath() + "\n");
  EXPECT_THAT(unwritable.out, IsEmpty());
  // A temporary file left inside the directory would fail this check.
  EXPECT_TRUE(std::filesystem::is_empty(SettingsPath()));
}

TEST(ProgramVersion, PrintsTheVersionAndEnds) {
  ProgramFixture program;
  const TCommandResult run =
      testsupport::RunCommand((program.Dir() / "VarnokMFDoorlock").string(), {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "VarnokMFDoorlock 1.0.0.0\n");
  EXPECT_THAT(program.LogText(), IsEmpty());
}

}  // namespace
}  // namespace e2e
