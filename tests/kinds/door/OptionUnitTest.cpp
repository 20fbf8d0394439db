/*
 * Runs TOption against a real Option.ini in a temporary folder, checking what Load takes from the
 * file and what Save writes back to it. Most tests write the file first, then load a new object,
 * so that values come from disk and not from an earlier object. The last one saves into a folder
 * that does not exist.
 */
#include "kinds/door/OptionUnit.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "settings/IniFileUnit.h"
#include "text/Errors.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

class OptionUnitTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir.dir() + "Option.ini"; }
  TOption Loaded() const {
    TOption option(Path());
    option.Load();
    return option;
  }

  TempDir dir;
};

TEST_F(OptionUnitTest, NoSettingsFileGivesCom1AndLoss) {
  const TOption o = Loaded();
  EXPECT_EQ(o.FileName, Path());
  EXPECT_EQ(o.PortName, "COM1");
  EXPECT_TRUE(o.Loss);
}

TEST_F(OptionUnitTest, LossReadsAsAnInteger) {
  const struct {
    const char* value;
    bool expected;
  } cases[] = {{"0", false}, {"1", true}, {"2", true}, {"abc", true}, {"0x0", false}, {"", true}};
  // Section and key names are matched whatever their case. Text that is no integer, such as abc,
  // leaves Loss true, while 0x0 is read as zero.
  for (const auto& c : cases) {
    WriteFile(Path(), std::string("[doorlockoption]\r\nportname=com3\r\nLOSS=") + c.value + "\r\n");
    const TOption o = Loaded();
    EXPECT_EQ(o.Loss, c.expected) << "Loss=" << c.value;
    EXPECT_EQ(o.PortName, "com3");
  }
}

TEST_F(OptionUnitTest, SaveWritesBothKeysAndKeepsTheRest) {
  WriteFile(Path(),
            "[SysOption]\r\nPassword=secret\r\nPolicePortNo=7777\r\n"
            "[DoorlockOption]\r\nDelayMinutes=15\r\nLoss=1\r\n");
  TOption o(Path());
  o.Load();
  o.PortName = "";
  o.Loss = false;
  o.Save();
  // The existing Loss line is changed in place, and the missing PortName is added at the end of
  // its section.
  EXPECT_EQ(ReadFile(Path()),
            "[SysOption]\r\nPassword=secret\r\nPolicePortNo=7777\r\n"
            "[DoorlockOption]\r\nDelayMinutes=15\r\nLoss=0\r\nPortName=\r\n");
  const TOption again = Loaded();
  EXPECT_EQ(again.PortName, "");
  EXPECT_FALSE(again.Loss);
}

TEST_F(OptionUnitTest, SaveThatCannotWriteRaises) {
  const std::string path = dir.dir() + "missing/Option.ini";
  TOption o(path);
  EXPECT_THROW(o.Save(), EWriteError);
}

}  // namespace
