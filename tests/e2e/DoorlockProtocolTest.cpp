// Door-lock requests over TCP against the real program: framing, closing, keep-open, answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A read request of exactly `size` bytes before its 0 byte, padded with blanks in the root.
std::string PaddedReadCard(std::size_t size) {
  const std::string head = "<DoorRequest type=\"ReadCard\">";
  const std::string tail = "</DoorRequest>";
  return Frame(head + std::string(size - head.size() - tail.size(), ' ') + tail);
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& head) {
  std::vector<std::string> found;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
               [&](const std::string& line) { return line.starts_with(head); });
  return found;
}

class DoorlockProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    program.WriteOptionIni();
    ASSERT_TRUE(program.Start());
  }

  ProgramFixture program;
};

TEST_F(DoorlockProtocol, AnswersOneRequestThenCloses) {
  const struct {
    const char* name;
    std::string request;
  } cases[] = {
      {"read request", ReadCardRequest()},
      {"request of exactly 16384 bytes", PaddedReadCard(16384)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(program.Port());
    client.Send(c.request);
    EXPECT_EQ(client.Read(), Answer(kReadCardOk));
    EXPECT_EQ(client.Read(), Closed());
  }
}

TEST_F(DoorlockProtocol, RequestsThatCannotBeServedGetNoAnswer) {
  IssueFields tenChildren;
  tenChildren.childLimit = 10;
  const struct {
    const char* name;
    std::string request;
  } cases[] = {
      {"16385 bytes before the 0 byte", PaddedReadCard(16385)},
      {"GBK bytes D6 D0 in an element",
       Frame("<DoorRequest type=\"ReadCard\"><Note>\xD6\xD0</Note></DoorRequest>")},
      {"type in other letter case", Frame("<DoorRequest type=\"issuecard\"></DoorRequest>")},
      {"IssueCard with ten children", IssueCardRequest(tenChildren)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(program.Port());
    client.Send(c.request);
    EXPECT_EQ(client.Read(), Closed());
  }

  // The server still serves, and the encoder never saw the cut-short issue request.
  Client after(program.Port());
  after.Send(ReadCardRequest());
  EXPECT_EQ(after.Read(), Answer(kReadCardOk));
  EXPECT_EQ(program.EncoderSimValue("Card", "Data"), "");

  // Only the unknown type went the whole way, and was logged with the empty response.
  const auto lines = program.LogLines();
  EXPECT_THAT(program.LogText(), HasSubstr("收到消息: \r\n<DoorRequest type=\"issuecard\">"));
  EXPECT_THAT(LinesStartingWith(lines, "返回数据:"),
              ElementsAre(std::string("返回数据:") + kEmptyResponse,
                          std::string("返回数据:") + kReadCardOk));
  EXPECT_EQ(LinesStartingWith(lines, "完成一次操作").size(), 2u);
}

TEST_F(DoorlockProtocol, TwoRequestsInOneWriteAnswerOnlyTheFirst) {
  Client client(program.Port());
  client.Send(ReadCardRequest() + ReadCardRequest());
  EXPECT_EQ(client.Read(), Answer(kReadCardOk));
  EXPECT_EQ(client.Read(), Closed());
  EXPECT_EQ(LinesStartingWith(program.LogLines(), "收到消息:").size(), 1u);
  EXPECT_EQ(program.EncoderSimValue("Counters", "Beeps"), "1");
}

TEST_F(DoorlockProtocol, KeepOpenFlagIsSharedByAllConnections) {
  Client first(program.Port());
  Client second(program.Port());

  first.Send(IssueCardRequest({.keepOpen = "1"}));
  EXPECT_EQ(first.Read(), Answer(kIssueCardOk));
  first.Send(ReadCardRequest());
  EXPECT_EQ(first.Read(), Answer(kReadCardOk));
  // Set by the first client, the flag keeps the second client's connection open as well.
  second.Send(ReadCardRequest());
  EXPECT_EQ(second.Read(), Answer(kReadCardOk));
  second.Send(ReadCardRequest());
  EXPECT_EQ(second.Read(), Answer(kReadCardOk));

  first.Send(IssueCardRequest({.keepOpen = "0"}));
  EXPECT_EQ(first.Read(), Answer(kIssueCardOk));
  EXPECT_EQ(first.Read(), Closed());
  second.Send(ReadCardRequest());
  EXPECT_EQ(second.Read(), Answer(kReadCardOk));
  EXPECT_EQ(second.Read(), Closed());
}

TEST(DoorlockIssue, AnswerCarriesChineseTextAsUtf8AndCardTakesTheDelays) {
  ProgramFixture program;
  program.WriteOptionIni("DelayMinutes=10\nDelayMinutes2=30\n");
  ASSERT_TRUE(program.Start());

  Client client(program.Port());
  client.Send(IssueCardRequest());
  const Reply reply = client.Read();
  EXPECT_EQ(reply, Answer(kIssueCardOk));
  // 发卡成功 as its UTF-8 bytes, three to a character.
  EXPECT_THAT(reply.document, HasSubstr("<ResultMessage>\xE5\x8F\x91\xE5\x8D\xA1\xE6\x88\x90"
                                        "\xE5\x8A\x9F</ResultMessage>"));
  EXPECT_EQ(client.Read(), Closed());

  // Without the record store the card starts at the requested check-in less DelayMinutes.
  EXPECT_EQ(program.EncoderSimValue("Card", "Data"), "T0|R00-01-01|S0|D0805011350|O0805031230|L1");
  EXPECT_THAT(program.LogLines(), Contains("房间(01)发卡成功"));
}

}  // namespace
}  // namespace e2e
