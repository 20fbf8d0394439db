// Requests that wait while the encoder is busy with a slow card: one whose client has left is
// never carried out, one that waited too long is answered as failed without the encoder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kEraseCard = "<DoorRequest type=\"EraseCard\"/>";

// A clerk's erase sent while a slow card is written, by a client that then closes: the erase
// never reaches the encoder, so the card just written stays as it is.
TEST(RequestQueue, AnEraseWhoseClientLeftNeverReachesTheEncoder) {
  ProgramFixture program;
  program.WriteOptionIni();
  program.WriteEncoderSim("[Timing]\nDelayMs=2000\n");
  ASSERT_TRUE(program.Start());

  const auto issuing = program.IssueWhileTheEncoderWaits();
  ASSERT_NE(issuing, nullptr);
  {
    Client erasing(program.Port());
    erasing.Send(Frame(kEraseCard));
  }  // closed while the card is written
  EXPECT_EQ(issuing->Read(), Answer(kIssueCardOk));
  ASSERT_TRUE(program.WaitForLogLine("客户端已断开连接，请求不再执行")) << program.Output();

  EXPECT_FALSE(program.EncoderSimValue("Card", "Data").empty()) << "the card was erased";
  const auto lines = program.LogLines();
  EXPECT_THAT(lines, Contains("完成一次操作").Times(1));
  EXPECT_THAT(lines, Each(Not(HasSubstr("注销卡"))));
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();
}

// With QueueTimeout=1 an erase that waited the slow card's 3 s is answered as a failed erase
// at once, and the card stays as it is.
TEST(RequestQueue, AnEraseThatWaitedLongerThanQueueTimeoutIsAnsweredAsFailed) {
  ProgramFixture program;
  program.WriteOptionIni("", "QueueTimeout=1\n");
  program.WriteEncoderSim("[Timing]\nDelayMs=3000\n");
  ASSERT_TRUE(program.Start());

  const auto issuing = program.IssueWhileTheEncoderWaits();
  ASSERT_NE(issuing, nullptr);
  Client erasing(program.Port());
  erasing.Send(Frame(kEraseCard));
  EXPECT_EQ(issuing->Read(), Answer(kIssueCardOk));
  EXPECT_EQ(erasing.Read(),
            Answer("<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode>"
                   "<ResultMessage>注销卡失败 </ResultMessage><CardNo>0</CardNo></DoorResponse>"));

  EXPECT_FALSE(program.EncoderSimValue("Card", "Data").empty()) << "the card was erased";
  const auto lines = program.LogLines();
  EXPECT_THAT(lines, Contains("请求等待设备超过1秒，不再执行，答复失败"));
  EXPECT_THAT(lines, Contains("注销卡失败"));
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Output();
}

}  // namespace
}  // namespace e2e
