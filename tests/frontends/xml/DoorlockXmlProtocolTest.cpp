// The door-lock request and response protocol: choosing the operation, the answer's exact
// bytes, the log lines of a request, and how requests fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <ostream>

#include "DoorlockXmlTestSupport.h"

namespace {

using namespace handlertest;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

std::string Response(const std::string& code, const std::string& message,
                     const std::string& cardNo) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code +
         "</ResultCode><ResultMessage>" + message + "</ResultMessage><CardNo>" + cardNo +
         "</CardNo></DoorResponse>";
}

using HandlerProtocolTest = HandlerTest;

TEST(DoorlockResponseTest, ToXmlWritesThirteenPiecesWithNothingEscaped) {
  EXPECT_EQ(DoorlockAnswer().ToXml(), kEmptyResponse);
  TXmlAnswer response = DoorlockAnswer(UINT64_MAX);
  response.ResultCode = "200";
  response.ResultMessage = "注销卡成功 ";
  EXPECT_EQ(response.ToXml(), Response("200", "注销卡成功 ", "18446744073709551615"));
  response.RequestID = "a<b";
  EXPECT_TRUE(response.ToXml().starts_with("<DoorResponse><RequestID>a<b</RequestID>"));
}

// How the type is read (attribute name, blanks, root name) is the request document's, and the
// handler reads it so; it compares what it reads exactly, and a type it does not know gets no
// answer.
TEST_F(HandlerProtocolTest, TypeIsComparedExactly) {
  struct Case {
    std::string root;
    bool served;
  };
  const Case cases[] = {
      {R"(<DoorRequest type="ReadCard">)", true},
      {R"(<DoorRequest id="7" TYPE="ReadCard">)", true},
      {R"(<DoorRequest type="readcard">)", false},
      {R"(<DoorRequest type="issuecard">)", false},
      {R"(<DoorRequest type="Read Card">)", false},
      {R"(<DoorRequest type="ReadCards">)", false},
      {R"(<DoorRequest type="">)", false},
      {R"(<DoorRequest>)", false},
  };
  Driver.cardNo = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    const std::string rootName = c.root.substr(1, c.root.find_first_of(" >") - 1);
    const std::string request = c.root + "<a>1</a></" + rootName + ">";
    Connection.writes.clear();
    Driver.reads = 0;
    std::filesystem::remove(Log.FileName());
    Handle(request);
    EXPECT_EQ(Driver.reads, c.served ? 1 : 0);
    EXPECT_EQ(LastOutcome.has_value(), c.served) << "an unanswered request has no outcome";
    if (c.served) {
      EXPECT_THAT(Connection.writes, ElementsAre(Response("200", "读卡成功", "5") + '\0'));
      continue;
    }
    EXPECT_THAT(Connection.writes, IsEmpty());
    EXPECT_THAT(Entries(), ElementsAre("收到消息: \r\n" + request, "执行操作->",
                                       "返回数据:" + kEmptyResponse, "完成一次操作"));
  }
}

// One row of the outcome table: the driver's answer and what the client and the log get.
struct OutcomeCase {
  std::string name;
  std::string request;
  bool result;
  std::optional<uint64_t> driverCardNo;
  std::string response;
  std::string driverLine;
  std::string outcomeLine;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
  *os << c.name;
}

class HandlerOutcomeTest : public HandlerTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(HandlerOutcomeTest, AnswersWithTheExactBytesAndLogsTheLineSequence) {
  const OutcomeCase& c = GetParam();
  Driver.result = c.result;
  Driver.cardNo = c.driverCardNo;
  Handle(c.request);
  EXPECT_EQ(LastOutcome, c.result ? TOutcomeResult::Done : TOutcomeResult::Failed);
  // The document as UTF-8 and one 0 byte, in a single write.
  EXPECT_THAT(Connection.writes, ElementsAre(c.response + '\0'));
  EXPECT_THAT(Entries(), ElementsAre("收到消息: \r\n" + c.request, "执行操作->", c.driverLine,
                                     c.outcomeLine, "返回数据:" + c.response, "完成一次操作"));
}

const std::string kIssue = IssueRequest(IssueFields());
const std::string kRead = R"(<DoorRequest type="ReadCard"/>)";
const std::string kErase = R"(<DoorRequest type="EraseCard"><a/><b>x</b></DoorRequest>)";

INSTANTIATE_TEST_SUITE_P(
    Rows, HandlerOutcomeTest,
    testing::Values(
        OutcomeCase{"IssueOk", kIssue, true, 1234567890123,
                    Response("200", "发卡成功", "1234567890123"), "驱动:IssueCard",
                    "房间(03)发卡成功"},
        OutcomeCase{"IssueFailed", kIssue, false, std::nullopt, Response("500", "发卡失败", "0"),
                    "驱动:IssueCard", "房间(03)发卡失败"},
        // A failed issue answers with whatever number the driver left in the variable.
        OutcomeCase{"IssueFailedWithNumber", kIssue, false, 77, Response("500", "发卡失败", "77"),
                    "驱动:IssueCard", "房间(03)发卡失败"},
        OutcomeCase{"ReadOkZero", kRead, true, 0, Response("200", "读卡成功", "0"), "驱动:ReadCard",
                    "读卡成功，卡号为：0"},
        // Card numbers are unsigned 64-bit.
        OutcomeCase{"ReadOkBelowTopBit", R"(<r type="ReadCard"><a/></r>)", true, INT64_MAX,
                    Response("200", "读卡成功", "9223372036854775807"), "驱动:ReadCard",
                    "读卡成功，卡号为：9223372036854775807"},
        OutcomeCase{"ReadOkTopBit", kRead, true, uint64_t{1} << 63,
                    Response("200", "读卡成功", "9223372036854775808"), "驱动:ReadCard",
                    "读卡成功，卡号为：9223372036854775808"},
        OutcomeCase{"ReadOkLargest", kRead, true, UINT64_MAX,
                    Response("200", "读卡成功", "18446744073709551615"), "驱动:ReadCard",
                    "读卡成功，卡号为：18446744073709551615"},
        OutcomeCase{"IssueOkLargest", kIssue, true, UINT64_MAX,
                    Response("200", "发卡成功", "18446744073709551615"), "驱动:IssueCard",
                    "房间(03)发卡成功"},
        // A failed read answers 0 whatever the driver wrote.
        OutcomeCase{"ReadFailed", kRead, false, 55, Response("500", "读卡失败", "0"),
                    "驱动:ReadCard", "读卡失败"},
        OutcomeCase{"EraseOk", kErase, true, std::nullopt, Response("200", "注销卡成功 ", "0"),
                    "驱动:EraseCard", "注销卡成功"},
        OutcomeCase{"EraseFailed", R"(<r type="EraseCard"/>)", false, std::nullopt,
                    Response("500", "注销卡失败 ", "0"), "驱动:EraseCard", "注销卡失败"}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

TEST_F(HandlerProtocolTest, WithoutADriverEveryOperationFails) {
  DoorlockDriver = nullptr;
  const std::pair<std::string, std::string> cases[] = {
      {kIssue, Response("500", "发卡失败", "0")},
      {kRead, Response("500", "读卡失败", "0")},
      {kErase, Response("500", "注销卡失败 ", "0")},
  };
  const char* outcomeLines[] = {"房间(03)发卡失败", "读卡失败", "注销卡失败"};
  std::vector<std::string> expectedLog;
  for (size_t i = 0; i < std::size(cases); ++i) {
    Handle(cases[i].first);
    expectedLog.insert(expectedLog.end(),
                       {"收到消息: \r\n" + cases[i].first, "执行操作->", outcomeLines[i],
                        "返回数据:" + cases[i].second, "完成一次操作"});
  }
  EXPECT_THAT(Connection.writes,
              ElementsAre(cases[0].second + '\0', cases[1].second + '\0', cases[2].second + '\0'));
  EXPECT_THAT(Entries(), ElementsAreArray(expectedLog));
  EXPECT_THAT(Driver.issues, IsEmpty());
}

// A request that waited too long for the encoder: answered and logged as its failed operation
// with the driver present and willing, which is never asked; the fields are still read.
TEST_F(HandlerProtocolTest, AnsweredAsFailedWithoutAskingTheDriver) {
  Settings.UseNativeDoorlockDb = true;
  Settings.SaveDoorlockRecord = true;
  Driver.cardNo = 9;
  std::vector<std::string> keepOpen = IssueFields();
  keepOpen.push_back("1");
  const std::string issue = IssueRequest(keepOpen);
  const std::pair<std::string, std::string> cases[] = {
      {issue, Response("500", "发卡失败", "0")},
      {kRead, Response("500", "读卡失败", "0")},
      {kErase, Response("500", "注销卡失败 ", "0")},
  };
  const char* outcomeLines[] = {"房间(03)发卡失败", "读卡失败", "注销卡失败"};
  std::vector<std::string> expectedLog;
  for (size_t i = 0; i < std::size(cases); ++i) {
    Handle(cases[i].first, /*busy=*/true);
    EXPECT_EQ(LastOutcome, TOutcomeResult::Busy);
    expectedLog.insert(expectedLog.end(),
                       {"收到消息: \r\n" + cases[i].first, "执行操作->", outcomeLines[i],
                        "返回数据:" + cases[i].second, "完成一次操作"});
  }
  EXPECT_THAT(Connection.writes,
              ElementsAre(cases[0].second + '\0', cases[1].second + '\0', cases[2].second + '\0'));
  EXPECT_THAT(Entries(), ElementsAreArray(expectedLog));
  EXPECT_THAT(Driver.issues, IsEmpty());
  EXPECT_EQ(Driver.reads + Driver.erases, 0);
  EXPECT_TRUE(KeepConnectionOpen) << "the keep-open element is still read";

  // A request that does not parse ends without an answer, as it always does.
  EXPECT_ANY_THROW(Handle("<r type=\"IssueCard\"><a/></r>", /*busy=*/true));
  EXPECT_EQ(Connection.writes.size(), std::size(cases));
}

TEST_F(HandlerProtocolTest, AFailedWriteIsLoggedAndTheRequestEndsNormally) {
  Connection.failure = "Socket Error # 10054 Connection reset by peer.";
  Driver.cardNo = 9;
  ASSERT_NO_THROW(Handle(kRead));
  // The answer is written once the exchange is over: its failure is the last line.
  EXPECT_THAT(Entries(),
              ElementsAre("收到消息: \r\n" + kRead, "执行操作->", "驱动:ReadCard",
                          "读卡成功，卡号为：9", "返回数据:" + Response("200", "读卡成功", "9"),
                          "完成一次操作", "Socket Error # 10054 Connection reset by peer."));
}

TEST_F(HandlerProtocolTest, AnErrorEndsTheRequestWithoutAnswerOrFurtherLogLines) {
  std::vector<std::string> ten = IssueFields();
  ten.pop_back();
  std::vector<std::string> badDate = IssueFields();
  badDate[6] = "2008-02-30";
  std::vector<std::string> badTime = IssueFields();
  badTime[9] = "12:61";
  std::vector<std::string> surrogate = IssueFields();
  surrogate[5] = "&#xD800;";
  // Which texts the document refuses is its own; a refused one ends the request here.
  struct Case {
    std::string name;
    std::string request;
    bool driverRaises;
    std::vector<std::string> linesAfterRequest;
  };
  const Case cases[] = {
      {"empty text", "", false, {}},
      {"not XML", "ReadCard", false, {}},
      {"reference to a surrogate", IssueRequest(surrogate), false, {}},
      {"issue with ten children", IssueRequest(ten), false, {"执行操作->"}},
      {"issue with an impossible date", IssueRequest(badDate), false, {"执行操作->"}},
      {"issue with an impossible time", IssueRequest(badTime), false, {"执行操作->"}},
      // The device logs the error's text, whichever front end the request came through.
      {"driver raises on issue", kIssue, true, {"执行操作->", "驱动:IssueCard", "encoder gone"}},
      {"driver raises on read", kRead, true, {"执行操作->", "驱动:ReadCard", "encoder gone"}},
      {"driver raises on erase", kErase, true, {"执行操作->", "驱动:EraseCard", "encoder gone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Log.FileName());
    Driver.raise = c.driverRaises;
    EXPECT_ANY_THROW(Handle(c.request));
    EXPECT_THAT(Connection.writes, IsEmpty());
    std::vector<std::string> expected = {"收到消息: \r\n" + c.request};
    expected.insert(expected.end(), c.linesAfterRequest.begin(), c.linesAfterRequest.end());
    EXPECT_THAT(Entries(), ElementsAreArray(expected));
  }
}

TEST_F(HandlerProtocolTest, TheOutcomeLineShowsTheRoomCodeAsDecoded) {
  std::vector<std::string> fields = IssueFields();
  fields[4] = "&#x31;0&lt;1 ";
  Handle(IssueRequest(fields));
  EXPECT_EQ(Entries()[3], "房间(10<1 )发卡成功");
}

}  // namespace
