// The real program drives the simulated encoder library beside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(Encoder, ReadsTheCardOnTheEncoderWhileThePortIsOpen) {
  ProgramFixture program;
  program.WriteOptionIni();
  program.WriteEncoderSim("[Card]\nPresent=1\nNumber=1A2B3C4D\n");
  ASSERT_TRUE(program.Start());
  EXPECT_EQ(program.EncoderSimValue("Port", "IsOpen"), "1");

  const struct {
    const char* card;
    Reply reply;
  } cases[] = {
      {"Present=1\nNumber=1A2B3C4D\n", Answer(kReadCardOk)},
      {"Present=1\nNumber=FFFFFFFFFFFFFFFF\n",
       Answer("<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
              "<ResultMessage>读卡成功</ResultMessage><CardNo>-1</CardNo></DoorResponse>")},
      {"Present=0\n",
       Answer("<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode>"
              "<ResultMessage>读卡失败</ResultMessage><CardNo>0</CardNo></DoorResponse>")},
      // A card number that is no hexadecimal number ends the request without an answer.
      {"Present=1\nNumber=XYZ\n", Closed()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    program.WriteEncoderSim(std::string("[Card]\n") + c.card);
    Client client(program.Port());
    client.Send(ReadCardRequest());
    EXPECT_EQ(client.Read(), c.reply);
  }

  EXPECT_EQ(program.Stop(), 0) << program.Output();
  EXPECT_EQ(program.EncoderSimValue("Port", "IsOpen"), "0");
  const auto lines = program.LogLines();
  EXPECT_THAT(lines, Contains("端口打开成功"));
  EXPECT_THAT(lines, Contains("读卡成功,卡号为:439041101"));
  EXPECT_THAT(lines, Contains("读卡失败无卡"));
}

// The encoder wrote the card but handed back a number that is no hexadecimal number: the card
// opens the door, so the PMS is told it was issued (card number 0), the room's start time and
// the history row are kept, and the log holds the number as the encoder gave it.
TEST(Encoder, CardWrittenWithANumberThatIsNoHexNumberIsIssuedAsCardZero) {
  ProgramFixture program;
  program.WriteOptionIni("UseNativeDoorlockDb=1\nSaveDoorlockRecord=1\n");
  program.WriteEncoderSim("[Card]\nPresent=1\nNumber=12G4\n");
  ASSERT_TRUE(program.Start());

  Client client(program.Port());
  client.Send(IssueCardRequest());
  EXPECT_EQ(client.Read(),
            Answer("<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
                   "<ResultMessage>发卡成功</ResultMessage><CardNo>0</CardNo></DoorResponse>"));
  EXPECT_EQ(program.Stop(), 0) << program.Output();

  EXPECT_THAT(program.LogLines(), Contains("已写卡,卡号无效:'12G4'"));
  EXPECT_THAT(program.LogLines(), Contains("房间(01)发卡成功"));
  EXPECT_EQ(program.DbRows("select RegisterId, CardNo, RoomNo from T_IssueCardRecord"),
            (std::vector<std::vector<std::string>>{{"REG-1", "0", "000101"}}));
  EXPECT_EQ(program.DbRows("select RoomNo from T_Room"),
            (std::vector<std::vector<std::string>>{{"000101"}}));
}

TEST(Encoder, MissingLibraryEndsTheProgramNamingTheFile) {
  ProgramFixture program;
  program.RemoveFile("libNewICdll.so");
  program.WriteOptionIni();
  program.Launch();

  const int status = program.WaitForExit();
  EXPECT_GT(status, 0) << program.Output();
  EXPECT_LT(status, 1000) << "ended by a signal\n" << program.Output();
  EXPECT_THAT(program.Stderr(), HasSubstr("libNewICdll.so"));
  EXPECT_THAT(program.LogText(), HasSubstr("libNewICdll.so"));
  EXPECT_THAT(program.Stdout(), Not(HasSubstr(kStartLine)));
}

}  // namespace
}  // namespace e2e
