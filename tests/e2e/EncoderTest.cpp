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
      {"Present=0\n",
       Answer("<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode>"
              "<ResultMessage>读卡失败</ResultMessage><CardNo>0</CardNo></DoorResponse>")},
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

// Card numbers are unsigned 64-bit in the answers, the log and the history; a number that is
// no hexadecimal number is a card issued as card 0, and a card not read, answered and logged.
TEST(Encoder, CardNumbersOfSixtyFourBitsAndNumbersThatAreNone) {
  ProgramFixture program;
  program.WriteOptionIni("SaveDoorlockRecord=1\n");
  ASSERT_TRUE(program.Start());
  const struct {
    const char* text;    // as the encoder hands it back
    const char* number;  // in decimal; nullptr: no number
  } cases[] = {
      {"0", "0"},
      {"7FFFFFFFFFFFFFFF", "9223372036854775807"},
      {"8000000000000000", "9223372036854775808"},
      {"FFFFFFFFFFFFFFFF", "18446744073709551615"},
      {"0x10", nullptr},
      {" 1A", nullptr},
      {"", nullptr},
      {"10000000000000000", nullptr},
  };
  std::vector<std::vector<std::string>> history;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    program.WriteEncoderSim(std::string("[Card]\nPresent=1\nNumber=\"") + c.text + "\"\n");
    const std::string number = c.number ? c.number : "0";
    EXPECT_EQ(Serve(program.Port(), IssueCardRequest()).reply,
              Answer("<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
                     "<ResultMessage>发卡成功</ResultMessage><CardNo>" +
                     number + "</CardNo></DoorResponse>"));
    history.push_back({number});
    const std::string code = c.number ? "200" : "500";
    const std::string message = c.number ? "读卡成功" : "读卡失败";
    EXPECT_EQ(Serve(program.Port(), ReadCardRequest()).reply,
              Answer("<DoorResponse><RequestID></RequestID><ResultCode>" + code +
                     "</ResultCode><ResultMessage>" + message + "</ResultMessage><CardNo>" +
                     number + "</CardNo></DoorResponse>"));
    const auto lines = program.LogLines();
    if (c.number) {
      EXPECT_THAT(lines, Contains("发卡成功,卡号为:" + number));
      EXPECT_THAT(lines, Contains("读卡成功，卡号为：" + number));
    } else {
      EXPECT_THAT(lines, Contains("已写卡,卡号无效:'" + std::string(c.text) + "'"));
      EXPECT_THAT(lines, Contains("读卡失败,卡号无效:'" + std::string(c.text) + "'"));
    }
  }
  EXPECT_EQ(program.Stop(), 0) << program.Output();
  EXPECT_EQ(program.DbRows("select CardNo from T_IssueCardRecord order by Id"), history);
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
