// The door-lock request and response protocol: choosing the operation, the answer's exact
// bytes, the log lines of a request, and how requests fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "DoorlockMessageHandlerTestSupport.h"

namespace {

using namespace handlertest;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Builds the expected answer by hand rather than with TResponse, so a change in ToXml can't alter
// both sides of a comparison. RequestID is left empty and nothing is escaped.
std::string Response(const std::string& code, const std::string& message,
                     const std::string& cardNo) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code +
         "</ResultCode><ResultMessage>" + message + "</ResultMessage><CardNo>" + cardNo +
         "</CardNo></DoorResponse>";
}

using HandlerProtocolTest = HandlerTest;

TEST(DoorlockResponseTest, ToXmlWritesThirteenPiecesWithNothingEscaped) {
  TResponse response;
  EXPECT_EQ(response.ToXml(), kEmptyResponse);
  response.ResultCode = "200";
  response.ResultMessage = "注销卡成功 ";
  // The lowest 64-bit value has no positive counterpart in that type, so a conversion that negates
  // first would overflow here.
  response.CardNo = INT64_MIN;
  EXPECT_EQ(response.ToXml(), Response("200", "注销卡成功 ", "-9223372036854775808"));
  // Text goes in as it is: the "<" isn't turned into "&lt;", so the answer isn't well-formed XML
  // for such an id.
  response.RequestID = "a<b";
  EXPECT_TRUE(response.ToXml().starts_with("<DoorResponse><RequestID>a<b</RequestID>"));
}

TEST_F(HandlerProtocolTest, TypeIsFoundInAnyLetterCaseTrimmedAndComparedExactly) {
  struct Case {
    std::string root;
    bool served;
  };
  // The attribute's name matches in any case, but "types" isn't taken for it. The value loses
  // blanks and control characters at both ends, even when written as references such as &#9; or
  // &#1;, and must then equal the operation exactly: "readcard" and "Read Card" are not served.
  // The root's name plays no part.
  const Case cases[] = {
      {R"(<DoorRequest type="ReadCard">)", true},
      {R"(<DoorRequest Type="ReadCard">)", true},
      {R"(<DoorRequest id="7" TYPE="ReadCard">)", true},
      {"<DoorRequest type=\" \t\nReadCard \r\n\">", true},
      {R"(<DoorRequest type="&#9;&#10;&#13; ReadCard&#32;&#1;">)", true},
      {R"(<x type="ReadCard">)", true},
      {R"(<DoorRequest type="readcard">)", false},
      {R"(<DoorRequest type="issuecard">)", false},
      {R"(<DoorRequest type="Read Card">)", false},
      {R"(<DoorRequest type="ReadCards">)", false},
      {R"(<DoorRequest type="">)", false},
      {R"(<DoorRequest types="ReadCard">)", false},
      {R"(<DoorRequest>)", false},
  };
  Driver.cardNo = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    // Takes the name between "<" and the first space or ">", to write a matching end tag. In
    // "<DoorRequest>" the ">" is at index 12, so 11 characters are taken from index 1; in "<x
    // type=...>" the space is at index 2, which leaves "x".
    const std::string rootName = c.root.substr(1, c.root.find_first_of(" >") - 1);
    const std::string request = c.root + "<a>1</a></" + rootName + ">";
    // The rows share one fixture, so the writes, the read count and the log file are reset before
    // each; otherwise earlier rows would show up in this one's checks.
    Connection.writes.clear();
    Driver.reads = 0;
    std::filesystem::remove(Log.FileName());
    Handle(request);
    EXPECT_EQ(Driver.reads, c.served ? 1 : 0);
    if (c.served) {
      EXPECT_THAT(Connection.writes, ElementsAre(Response("200", "读卡成功", "5") + '\0'));
      continue;
    }
    // An unknown operation sends the client nothing, yet the log still gets the empty response as
    // returned data and the normal closing line.
    EXPECT_THAT(Connection.writes, IsEmpty());
    EXPECT_THAT(Entries(), ElementsAre("收到消息: \r\n" + request, "执行操作->",
                                       "返回数据:" + kEmptyResponse, "完成一次操作"));
  }
}

// One row of the outcome table: the driver's answer and what the client and the log get.
struct OutcomeCase {
  // Used as the test's name suffix, so it must be unique and made of letters and digits.
  std::string name;
  std::string request;
  bool result;
  // The card number the driver leaves behind. The rows without one expect 0 in the answer.
  std::optional<int64_t> driverCardNo;
  std::string response;
  // The line the test driver itself logs when called; its place in the sequence shows that the
  // call comes before the outcome line.
  std::string driverLine;
  std::string outcomeLine;
};

// HandlerTest is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class HandlerOutcomeTest : public HandlerTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(HandlerOutcomeTest, AnswersWithTheExactBytesAndLogsTheLineSequence) {
  const OutcomeCase& c = GetParam();
  Driver.result = c.result;
  Driver.cardNo = c.driverCardNo;
  Handle(c.request);
  // The document as UTF-8 and one 0 byte, in a single write.
  EXPECT_THAT(Connection.writes, ElementsAre(c.response + '\0'));
  EXPECT_THAT(Entries(), ElementsAre("收到消息: \r\n" + c.request, "执行操作->", c.driverLine,
                                     c.outcomeLine, "返回数据:" + c.response, "完成一次操作"));
}

// Its room code is 03, which is why the issue rows expect 房间(03) in their log lines.
const std::string kIssue = IssueRequest(IssueFields());
const std::string kRead = R"(<DoorRequest type="ReadCard"/>)";
// The children are there to show that an erase pays them no attention; another erase row has none
// and gets the same kind of answer.
const std::string kErase = R"(<DoorRequest type="EraseCard"><a/><b>x</b></DoorRequest>)";

// The erase messages end in a space in the answer but not in the log line, so the two texts can't
// be merged. The read rows cover a negative number, zero and the largest 64-bit value, each of
// which counts as a normal card number.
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
        OutcomeCase{"ReadOk", kRead, true, -42, Response("200", "读卡成功", "-42"), "驱动:ReadCard",
                    "读卡成功，卡号为：-42"},
        OutcomeCase{"ReadOkZero", kRead, true, 0, Response("200", "读卡成功", "0"), "驱动:ReadCard",
                    "读卡成功，卡号为：0"},
        OutcomeCase{"ReadOkLargest", R"(<r type="ReadCard"><a/></r>)", true, INT64_MAX,
                    Response("200", "读卡成功", "9223372036854775807"), "驱动:ReadCard",
                    "读卡成功，卡号为：9223372036854775807"},
        // A failed read answers 0 whatever the driver wrote.
        OutcomeCase{"ReadFailed", kRead, false, 55, Response("500", "读卡失败", "0"),
                    "驱动:ReadCard", "读卡失败"},
        OutcomeCase{"EraseOk", kErase, true, std::nullopt, Response("200", "注销卡成功 ", "0"),
                    "驱动:EraseCard", "注销卡成功"},
        OutcomeCase{"EraseFailed", R"(<r type="EraseCard"/>)", false, std::nullopt,
                    Response("500", "注销卡失败 ", "0"), "驱动:EraseCard", "注销卡失败"}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

TEST_F(HandlerProtocolTest, WithoutADriverEveryOperationFails) {
  // Just the pointer is cleared. The Driver object stays, so the test can check at the end that
  // nothing reached it.
  DoorlockDriver = nullptr;
  const std::pair<std::string, std::string> cases[] = {
      {kIssue, Response("500", "发卡失败", "0")},
      {kRead, Response("500", "读卡失败", "0")},
      {kErase, Response("500", "注销卡失败 ", "0")},
  };
  // Matched with `cases` by index, so both lists must keep the same order.
  const char* outcomeLines[] = {"房间(03)发卡失败", "读卡失败", "注销卡失败"};
  std::vector<std::string> expectedLog;
  // The log isn't cleared between requests, so the expected lines pile up in request order. No 驱动
  // line is among them, since no driver was called.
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
  // Both database and record settings are on, and still the expected log holds no line beyond the
  // usual five of a failed operation.
  Settings.UseNativeDoorlockDb = true;
  Settings.SaveDoorlockRecord = true;
  Driver.cardNo = 9;
  std::vector<std::string> keepOpen = IssueFields();
  // IssueFields gives eleven values, so this one becomes the twelfth child, at position 11: the
  // optional keep-open element.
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
    // Each request gets a new handler, and AnswerFailed takes the place of the normal handling.
    // The card number 9 set on the driver must not appear: the answers carry 0.
    TDoorlockMessageHandler handler(Parts());
    handler.AnswerFailed(Connection, cases[i].first);
    expectedLog.insert(expectedLog.end(),
                       {"收到消息: \r\n" + cases[i].first, "执行操作->", outcomeLines[i],
                        "返回数据:" + cases[i].second, "完成一次操作"});
  }
  EXPECT_THAT(Connection.writes,
              ElementsAre(cases[0].second + '\0', cases[1].second + '\0', cases[2].second + '\0'));
  EXPECT_THAT(Entries(), ElementsAreArray(expectedLog));
  EXPECT_THAT(Driver.issues, IsEmpty());
  // Neither count can be negative, so a sum of 0 rules out both reads and erases.
  EXPECT_EQ(Driver.reads + Driver.erases, 0);
  EXPECT_TRUE(KeepConnectionOpen) << "the keep-open element is still read";

  // A request that does not parse ends without an answer, as it always does.
  TDoorlockMessageHandler handler(Parts());
  // The XML is well-formed here; what is wrong is an issue with one child where eleven are needed.
  // Reading the fields throws, and the count below shows that no fourth answer was written.
  EXPECT_ANY_THROW(handler.AnswerFailed(Connection, "<r type=\"IssueCard\"><a/></r>"));
  EXPECT_EQ(Connection.writes.size(), std::size(cases));
}

TEST_F(HandlerProtocolTest, AFailedWriteIsLoggedAndTheRequestEndsNormally) {
  // This text must come up unchanged as a log line of its own.
  Connection.failure = "Socket Error # 10054 Connection reset by peer.";
  Driver.cardNo = 9;
  ASSERT_NO_THROW(Handle(kRead));
  // The write error stands between the outcome and the returned-data line, so the write is tried
  // before that line is logged. The line is still logged although the client got nothing.
  EXPECT_THAT(Entries(),
              ElementsAre("收到消息: \r\n" + kRead, "执行操作->", "驱动:ReadCard",
                          "读卡成功，卡号为：9", "Socket Error # 10054 Connection reset by peer.",
                          "返回数据:" + Response("200", "读卡成功", "9"), "完成一次操作"));
}

TEST_F(HandlerProtocolTest, AnErrorEndsTheRequestWithoutAnswerOrFurtherLogLines) {
  std::vector<std::string> ten = IssueFields();
  // Drops the last of the eleven values, which leaves one fewer than an issue needs.
  ten.pop_back();
  std::vector<std::string> badDate = IssueFields();
  // Position 6 is the start date. February 2008 had 29 days, so the text has the right shape but
  // names no real day.
  badDate[6] = "2008-02-30";
  std::vector<std::string> badTime = IssueFields();
  // Position 9 is a time of day, and minute 61 doesn't exist.
  badTime[9] = "12:61";
  std::vector<std::string> surrogate = IssueFields();
  // Position 5 is the guest name. A surrogate code point isn't a legal XML character, so the
  // parser refuses the whole document before an operation is chosen.
  surrogate[5] = "&#xD800;";
  struct Case {
    std::string name;
    std::string request;
    bool driverRaises;
    std::vector<std::string> linesAfterRequest;
  };
  // The extra lines tell how far a request got: none when the XML is refused, 执行操作-> when reading
  // the issue's fields fails, and the driver's line as well when the driver itself throws.
  const Case cases[] = {
      {"empty text", "", false, {}},
      {"blanks only", " \r\n\t", false, {}},
      {"not XML", "ReadCard", false, {}},
      {"unclosed root", R"(<r type="ReadCard">)", false, {}},
      {"mismatched end tag", R"(<r type="ReadCard"></s>)", false, {}},
      {"comment only", "<!-- nothing -->", false, {}},
      {"declaration only", R"(<?xml version="1.0" encoding="UTF-8"?>)", false, {}},
      {"two roots", R"(<r type="ReadCard"/><r type="ReadCard"/>)", false, {}},
      {"text before the root", R"(x<r type="ReadCard"/>)", false, {}},
      {"text after the root", R"(<r type="ReadCard"/>x)", false, {}},
      {"CDATA beside the root", R"(<r type="ReadCard"/><![CDATA[x]]>)", false, {}},
      {"reference to a surrogate", IssueRequest(surrogate), false, {}},
      {"reference to U+FFFE", R"(<r type="ReadCard&#xFFFE;"/>)", false, {}},
      {"issue with ten children", IssueRequest(ten), false, {"执行操作->"}},
      {"issue with an impossible date", IssueRequest(badDate), false, {"执行操作->"}},
      {"issue with an impossible time", IssueRequest(badTime), false, {"执行操作->"}},
      {"driver raises on issue", kIssue, true, {"执行操作->", "驱动:IssueCard"}},
      {"driver raises on read", kRead, true, {"执行操作->", "驱动:ReadCard"}},
      {"driver raises on erase", kErase, true, {"执行操作->", "驱动:EraseCard"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no log file, because the entries are compared as a whole.
    std::filesystem::remove(Log.FileName());
    Driver.raise = c.driverRaises;
    EXPECT_ANY_THROW(Handle(c.request));
    // The writes are never cleared in this loop, so an answer sent in one case would fail the
    // later ones too.
    EXPECT_THAT(Connection.writes, IsEmpty());
    // The request is logged before it is parsed, so even empty text leaves this one entry.
    std::vector<std::string> expected = {"收到消息: \r\n" + c.request};
    expected.insert(expected.end(), c.linesAfterRequest.begin(), c.linesAfterRequest.end());
    EXPECT_THAT(Entries(), ElementsAreArray(expected));
  }
}

TEST_F(HandlerProtocolTest, PositionsCountElementsOnly) {
  // Whitespace, comments, processing instructions, CDATA and text between the children do
  // not take a position; the element names are never looked at.
  const std::string request =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- from the PMS -->\n"
      "<Anything type=\"IssueCard\">\n"
      "  <x>Q1</x> <!-- position 0 -->\n"
      "  <?pms hint?>\n"
      "  <x>R001</x>stray text<x>01</x><![CDATA[more]]>\n"
      "\t<y>02</y>\r\n"
      "  <z>03</z>\n"
      "  <z>王五</z><z>2008-05-01</z><z>14:00:00</z><z>2008-05-03</z><z>12:00:00</z><z>0</z>\n"
      "</Anything>";
  // Counting from 0, R001 is the element at position 1 and the final 0 is at position 10. Were the
  // comment or the instruction before R001 counted, the register id and the values after it would
  // all shift.
  Handle(request);
  // Stops the test before the indexing below if the driver wasn't called.
  ASSERT_EQ(Driver.issues.size(), 1u);
  const TIssueCall& call = Driver.issues[0];
  EXPECT_EQ(call.RegisterId, "R001");
  EXPECT_EQ(call.BuildingCode, "01");
  EXPECT_EQ(call.FloorCode, "02");
  EXPECT_EQ(call.RoomCode, "03");
  EXPECT_EQ(call.GuestName, "王五");
  EXPECT_EQ(Text(call.StartTime), "2008-05-01 14:00:00");
  EXPECT_FALSE(call.IsCopy);
  // Index 3 is the outcome line: the request, 执行操作-> and the driver's line come first. The request
  // counts as one entry although it spans several lines.
  EXPECT_EQ(Entries()[3], "房间(03)发卡成功");
}

TEST_F(HandlerProtocolTest, ValuesAreTheDecodedTextContentUntrimmed) {
  struct Case {
    std::string xml;
    std::string value;
  };
  // References are decoded once, but inside CDATA "&amp;" stays as typed. A comment splits the
  // text without leaving a gap, a nested element adds its text in place, and blanks are kept even
  // when they are the whole value.
  const Case cases[] = {
      {"&lt;&amp;&gt;&quot;&apos;", "<&>\"'"},
      {"&#65;&#x42;&#x5f20;&#19977;", "AB张三"},
      {" 李 四 ", " 李 四 "},
      {" ", " "},
      {"\t\n", "\t\n"},
      {"", ""},
      {"<![CDATA[<b>&amp;</b>]]>", "<b>&amp;</b>"},
      {"张<!-- note -->三", "张三"},
      {"a<i>b</i>c", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    // Cleared so that the size check and index 0 refer to this case's call.
    Driver.issues.clear();
    std::vector<std::string> fields = IssueFields();
    fields[5] = c.xml;
    Handle(IssueRequest(fields));
    ASSERT_EQ(Driver.issues.size(), 1u);
    EXPECT_EQ(Driver.issues[0].GuestName, c.value);
  }
  // The outcome line shows the room code as decoded.
  std::filesystem::remove(Log.FileName());
  std::vector<std::string> fields = IssueFields();
  // &#x31; is "1" and &lt; is "<", so the room code decodes to "10<1 " with its trailing blank
  // kept.
  fields[4] = "&#x31;0&lt;1 ";
  Handle(IssueRequest(fields));
  EXPECT_EQ(Entries()[3], "房间(10<1 )发卡成功");
}

TEST_F(HandlerProtocolTest, ARequestCannotDeclareEntities) {
  // The document type is skipped: an entity it declares is not expanded and no file it names
  // is read; its reference stays in the value as written.
  const std::string doctype =
      "<!DOCTYPE DoorRequest [\n"
      "  <!ENTITY guest \"Mallory\">\n"
      "  <!ENTITY secret SYSTEM \"file:///etc/hostname\">\n"
      "  <!ENTITY kind \"ReadCard\">\n"
      "]>\n";
  std::vector<std::string> fields = IssueFields();
  // One reference to a text entity and one to a file entity, so both kinds are checked in a single
  // value.
  fields[5] = "&guest;&secret;";
  Handle(doctype + IssueRequest(fields));
  ASSERT_EQ(Driver.issues.size(), 1u);
  EXPECT_EQ(Driver.issues[0].GuestName, "&guest;&secret;");

  // Nor can an entity choose the operation.
  Connection.writes.clear();
  // The value stays the literal "&kind;", which equals no operation name. Were the entity
  // expanded, it would read ReadCard and the driver would be asked.
  Handle(doctype + R"(<DoorRequest type="&kind;"/>)");
  EXPECT_EQ(Driver.reads, 0);
  EXPECT_THAT(Connection.writes, IsEmpty());
  // The closing line shows that the request ended as an ordinary unknown operation and not with an
  // exception, which would have cut the log short.
  EXPECT_EQ(Entries().back(), "完成一次操作");
}

}  // namespace
