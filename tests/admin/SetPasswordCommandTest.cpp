/*
 * Tests the command that reads a new administrator password twice from a stream and saves it. Each
 * test starts from a settings file in a temporary folder, feeds the entries through Run, and then
 * judges the exit code, the two output streams and the file itself. The saved password is checked
 * through a second, freshly loaded settings object, so that only what reached the disk counts.
 */
#include "admin/SetPasswordCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "admin/AdminPassword.h"
#include "settings/IniFileUnit.h"
#include "settings/SysOptionUnit.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Settings with a clear password and keys of every section that a save must keep.
constexpr const char* kSettings =
    "[SysOption]\nPassword=old\nDoorlockPortNo=9000\nScanPortNo=1234\n"
    "[DoorlockOption]\nPortName=COM3\nLoss=0\nPmsServer=db01\n"
    "[Database]\nConnection=host=desk-db dbname=doorlock\n"
    "[Other]\nKey=Value\n";

// The streams live as long as one test and collect the output of every Run in it, so a test that
// loops over cases must clear the stream it compares.
class SetPasswordCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(Path(), kSettings); }

  std::string Path() const { return dir.dir() + "Option.ini"; }

  // Runs the command over freshly loaded settings, as the program does.
  int Run(const std::string& input) {
    // A new object for each call, so nothing an earlier case left in memory can influence the next
    // one.
    settings = std::make_unique<TSysOption>(Path());
    settings->Load();
    std::istringstream in(input);
    return SetPasswordCommand(*settings, in, out, err, false);
  }

  // The password of the settings file as the password prompt would check it.
  bool SavedPasswordAccepts(const std::string& entered) {
    TSysOption saved(Path());
    saved.Load();
    return AdminPasswordMatches(saved, entered);
  }

  // Declared before settings, so the folder is removed only after the settings object is
  // destroyed.
  testsupport::TempDir dir;
  std::unique_ptr<TSysOption> settings;
  std::ostringstream out;
  std::ostringstream err;
};

// Blanks at the ends and line endings are dropped while inner blanks count: "  s3cret " and
// "s3cret" with a tab after it agree as "s3cret", and "Pass word" keeps its space. Two blank lines
// are two agreeing entries and set an empty password, unlike input that has no lines.
TEST_F(SetPasswordCommandTest, AgreeingEntriesAreSavedAsTheTrimmedPasswordsHash) {
  const struct {
    const char* name;
    std::string input;
    std::string password;
  } cases[] = {
      {"blanks around the entries", "  s3cret \ns3cret\t\n", "s3cret"},
      {"lines ended by CR LF", "Pass word\r\nPass word\r\n", "Pass word"},
      {"last line without a line break", "abc\nabc", "abc"},
      {"empty password", "\n  \n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the old password back, so each case has to replace it for itself.
    WriteFile(Path(), kSettings);
    out.str("");
    EXPECT_EQ(Run(c.input), 0) << err.str();
    EXPECT_EQ(out.str(), "管理员密码更改成功！\n");
    EXPECT_TRUE(SavedPasswordAccepts(c.password));
    EXPECT_FALSE(SavedPasswordAccepts("old"));
    // Reading the raw text shows that the old clear password is gone from the file, which a failed
    // match alone would not prove.
    EXPECT_THAT(ReadFile(Path()), Not(HasSubstr("Password=old")));
  }
}

TEST_F(SetPasswordCommandTest, EveryOtherKeyIsKept) {
  // ASSERT stops here on failure, since the reads below mean nothing without a save.
  ASSERT_EQ(Run("new\nnew\n"), 0) << err.str();
  TIniFile file(Path());
  EXPECT_EQ(file.ReadString("SysOption", "DoorlockPortNo", ""), "9000");
  EXPECT_EQ(file.ReadString("SysOption", "ScanPortNo", ""), "1234");
  EXPECT_EQ(file.ReadString("DoorlockOption", "PortName", ""), "COM3");
  EXPECT_EQ(file.ReadString("DoorlockOption", "Loss", ""), "0");
  EXPECT_EQ(file.ReadString("DoorlockOption", "PmsServer", ""), "db01");
  // The value holds equals signs itself, so only the first one on the line may separate key from
  // value.
  EXPECT_EQ(file.ReadString("Database", "Connection", ""), "host=desk-db dbname=doorlock");
  EXPECT_EQ(file.ReadString("Other", "Key", ""), "Value");
}

// The comparison respects case and inner blanks, and a missing second line is reported differently
// from two lines that differ.
TEST_F(SetPasswordCommandTest, NothingChangesWithoutTwoAgreeingEntries) {
  const struct {
    const char* name;
    std::string input;
    std::string message;
  } cases[] = {
      {"entries differ", "secret\nSecret\n", "您两次输入的密码不一致，请重新输入！"},
      {"entries differ inside", "se cret\nsecret\n", "您两次输入的密码不一致，请重新输入！"},
      {"one line only", "secret\n", "No new password given"},
      {"no input", "", "No new password given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    err.str("");
    EXPECT_EQ(Run(c.input), 1);
    EXPECT_THAT(err.str(), HasSubstr(c.message));
    // out is not cleared between cases because it has to stay empty through all of them.
    EXPECT_EQ(out.str(), "");
    // Compares the whole file byte for byte, so even a rewrite with equal values but another
    // layout would fail.
    EXPECT_EQ(ReadFile(Path()), kSettings);
  }
}

TEST_F(SetPasswordCommandTest, UnwritableSettingsFileIsReportedAndLeftAsItWas) {
  // A directory in the settings file's place can't be read or written, also by root.
  std::filesystem::remove(Path());
  std::filesystem::create_directory(Path());
  EXPECT_EQ(Run("secret\nsecret\n"), 1);
  EXPECT_EQ(err.str(), "Unable to write to " + Path() + "\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(std::filesystem::is_directory(Path()));
  EXPECT_TRUE(std::filesystem::is_empty(Path()));
}

}  // namespace
