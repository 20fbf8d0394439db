// The real program over an encoder library that is a Windows DLL (NewICdll.dll in place of
// libNewICdll.so): it runs the DLL in the Windows host of the DLL's machine under wine, and
// cards are issued, read and erased through it, the library's texts in GBK.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramFixture.h"
#include "WineSupport.h"

namespace e2e {
namespace {

using ::testing::Contains;

class WineEncoderTest : public ::testing::TestWithParam<winetest::TMachine> {};

TEST_P(WineEncoderTest, IssuesReadsAndErasesCardsThroughTheWindowsLibrary) {
  if (std::string why = winetest::CantExecute(GetParam().Loader); !why.empty()) GTEST_SKIP() << why;
  ProgramFixture program;
  program.RemoveFile("libNewICdll.so");
  std::filesystem::copy_file(
      std::filesystem::path(DOORLOCK_WINDOWS_SIMS_DIR) / GetParam().Name / "NewICdll.dll",
      program.Dir() / "NewICdll.dll");
  program.WriteOptionIni("[Driver]\nHost=process\nCodePage=GBK\n");
  program.WriteEncoderSim("[Card]\nPresent=1\nNumber=1A2B3C4D\n");
  ASSERT_TRUE(program.Start()) << program.Output();
  // The port was opened through the DLL, which keeps its state beside it.
  EXPECT_EQ(program.EncoderSimValue("Port", "IsOpen"), "1");

  EXPECT_EQ(Serve(program.Port(), IssueCardRequest()).reply, Answer(kIssueCardOk));
  EXPECT_EQ(CardField(program.EncoderSimValue("Card", "Data"), 'R'), "R00-01-01");

  // What the encoder reads is GBK; the log has it as the guest's name.
  program.WriteEncoderSim(
      "[Card]\nPresent=1\nNumber=1A2B3C4D\nData=T0|R00-01-01|N\xd5\xc5\xc8\xfd\n");
  EXPECT_EQ(Serve(program.Port(), ReadCardRequest()).reply, Answer(kReadCardOk));

  EXPECT_EQ(Serve(program.Port(), Frame("<DoorRequest type=\"EraseCard\"/>")).reply,
            Answer("<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
                   "<ResultMessage>注销卡成功 </ResultMessage><CardNo>0</CardNo>"
                   "</DoorResponse>"));
  EXPECT_EQ(program.EncoderSimValue("Card", "Data"), "");

  EXPECT_EQ(program.Stop(), 0) << program.Output();
  EXPECT_EQ(program.EncoderSimValue("Port", "IsOpen"), "0");
  const auto lines = program.LogLines();
  EXPECT_THAT(lines, Contains("发卡成功,卡号为:439041101"));
  EXPECT_THAT(lines, Contains("读取卡片内容：T0|R00-01-01|N张三"));
  EXPECT_THAT(lines, Contains("注销卡成功"));
}

INSTANTIATE_TEST_SUITE_P(Machines, WineEncoderTest, ::testing::ValuesIn(winetest::kMachines),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
