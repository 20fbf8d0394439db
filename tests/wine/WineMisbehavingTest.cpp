// The program over a Windows encoder library that hangs, crashes or exits in a call under
// wine: the request is answered as failed, the log says what happened to the call, and a new
// host under wine serves the next request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramFixture.h"
#include "WineSupport.h"

namespace e2e {
namespace {

using ::testing::Contains;

constexpr const char* kReadCardFailed =
    "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode>"
    "<ResultMessage>读卡失败</ResultMessage><CardNo>0</CardNo></DoorResponse>";

class WineMisbehavingTest : public ::testing::TestWithParam<winetest::TMachine> {};

TEST_P(WineMisbehavingTest, ACallThatFailsIsAnsweredAndANewHostServesTheNext) {
  if (std::string why = winetest::CantExecute(GetParam().Loader); !why.empty()) GTEST_SKIP() << why;
  ProgramFixture program;
  program.RemoveFile("libNewICdll.so");
  std::filesystem::copy_file(std::filesystem::path(DOORLOCK_WINDOWS_SIMS_DIR) / GetParam().Name /
                                 "misbehaving" / "NewICdll.dll",
                             program.Dir() / "NewICdll.dll");
  program.SetEnvironment("MISBEHAVE_FILE", (program.Dir() / "Misbehave.txt").string());
  program.WriteOptionIni("[Driver]\nCallTimeout=2\n");
  ASSERT_TRUE(program.Start()) << program.Output();

  const struct {
    const char* how;
    const char* logged;
  } failures[] = {
      {"hang", "ReadData 调用超时: 2000 ms 内未返回"},
      {"crash", "ReadData 调用中驱动宿主结束: 退出状态 3"},
      // An access violation ends the host with its code 0xC0000005; an exit status keeps the
      // low 8 bits.
      {"fault", "ReadData 调用中驱动宿主结束: 异常 0xC0000005 (EXCEPTION_ACCESS_VIOLATION) ("},
      {"exit", "ReadData 调用中驱动宿主结束: 退出状态 3"},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.how);
    program.WriteFile("Misbehave.txt", std::string("ReadData ") + failure.how + "\n");
    EXPECT_EQ(Serve(program.Port(), ReadCardRequest()).reply, Answer(kReadCardFailed));
    ASSERT_TRUE(program.WaitForLogLine(failure.logged)) << program.LogText();
    EXPECT_EQ(Serve(program.Port(), ReadCardRequest()).reply, Answer(kReadCardOk));
  }
  EXPECT_THAT(program.LogLines(), Contains("已重新启动驱动宿主: 编码器库").Times(4));
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();
}

INSTANTIATE_TEST_SUITE_P(Machines, WineMisbehavingTest, ::testing::ValuesIn(winetest::kMachines),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
