// Door-lock requests over TCP against the real program: framing, closing, keep-open, answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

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

IssueFields KeepOpen(const std::string& value) {
  IssueFields fields;
  fields.keepOpen = value;
  return fields;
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
  EXPECT_EQ(after.Read(), Closed());  // the request's last log lines are out by now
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

  first.Send(IssueCardRequest(KeepOpen("1")));
  EXPECT_EQ(first.Read(), Answer(kIssueCardOk));
  first.Send(ReadCardRequest());
  EXPECT_EQ(first.Read(), Answer(kReadCardOk));
  // Set by the first client, the flag keeps the second client's connection open as well.
  second.Send(ReadCardRequest());
  EXPECT_EQ(second.Read(), Answer(kReadCardOk));
  second.Send(ReadCardRequest());
  EXPECT_EQ(second.Read(), Answer(kReadCardOk));

  first.Send(IssueCardRequest(KeepOpen("0")));
  EXPECT_EQ(first.Read(), Answer(kIssueCardOk));
  EXPECT_EQ(first.Read(), Closed());
  second.Send(ReadCardRequest());
  EXPECT_EQ(second.Read(), Answer(kReadCardOk));
  EXPECT_EQ(second.Read(), Closed());
}

// The flag is read once after each request, in the order the requests are served: a request
// served while the flag was set keeps its connection open, even when the request served next
// clears it. Here that next request already waits while the read request is served; each round
// tells from the log which of the two was served first. The rounds repeat the case because the
// fault it guards against shows only in some of them.
TEST(DoorlockKeepOpen, DecisionFollowsTheOrderOfTheRequests) {
  ProgramFixture program;
  program.WriteOptionIni();
  program.WriteEncoderSim("[Timing]\nDelayMs=50\n");
  ASSERT_TRUE(program.Start());

  constexpr int kRounds = 8;
  int readFirst = 0;
  int closedAfterReadFirst = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    IssueFields set = KeepOpen("1");
    IssueFields clear = KeepOpen("0");
    set.room = clear.room = std::to_string(round);
    const std::string read =
        "<DoorRequest type=\"ReadCard\"><Round>" + std::to_string(round) + "</Round></DoorRequest>";

    Client setter(program.Port());
    Client reader(program.Port());
    setter.Send(IssueCardRequest(set));
    ASSERT_EQ(setter.Read(), Answer(kIssueCardOk));
    reader.Send(Frame(read));
    setter.Send(IssueCardRequest(clear));
    EXPECT_EQ(reader.Read(), Answer(kReadCardOk));
    EXPECT_EQ(setter.Read(), Answer(kIssueCardOk));
    EXPECT_EQ(setter.Read(), Closed());

    const std::string log = program.LogText();
    const auto readAt = log.find(read);
    const auto clearAt = log.find(IssueCardDocument(clear));
    ASSERT_NE(readAt, std::string::npos);
    ASSERT_NE(clearAt, std::string::npos);
    reader.Send(ReadCardRequest());
    if (readAt < clearAt) {
      ++readFirst;
      const Reply reply = reader.Read();
      if (reply == Closed()) {
        ++closedAfterReadFirst;
      } else {
        EXPECT_EQ(reply, Answer(kReadCardOk));
        EXPECT_EQ(reader.Read(), Closed());
      }
    } else {
      EXPECT_EQ(reader.Read(), Closed());
    }
  }
  EXPECT_EQ(closedAfterReadFirst, 0)
      << "in " << closedAfterReadFirst << " of " << readFirst
      << " rounds the read request was served while the flag was set, before the request that "
         "cleared it, and yet its connection was closed afterwards";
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
