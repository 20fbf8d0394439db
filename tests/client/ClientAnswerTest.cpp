/*
 * Tests how the client reads a server's answer, derives its exit status from it and prints it.
 * ReadAnswer turns a document into a root name, an optional result code and a flat list of fields;
 * AnswerStatus and FormatAnswer work from that result alone. An unreadable document gives an
 * answer marked as such, not an exception.
 */
#include "client/ClientAnswer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;

// The blank at the end of the message and the empty RequestID are deliberate: the formatting test
// checks that the one survives and the other prints without a trailing blank.
constexpr const char* kEraseOk =
    "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
    "<ResultMessage>注销卡成功 </ResultMessage><CardNo>0</CardNo></DoorResponse>";

struct StatusCase {
  const char* name;
  std::string document;
  bool readable;
  EClientStatus status;
};

// A result code that is present must report success, so an empty one is a failure. A readable
// answer without the element counts as success, even an empty PoliceResponse. Plain text, a
// missing end tag or a second root makes the answer unreadable and a failure.
TEST(ClientAnswer, StatusFollowsTheResultCode) {
  const std::vector<StatusCase> cases = {
      {"success", kEraseOk, true, kClientSuccess},
      {"failure",
       "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode>"
       "<ResultMessage>读卡失败</ResultMessage><CardNo>0</CardNo></DoorResponse>",
       true, kClientFailure},
      {"empty result code", "<DoorResponse><ResultCode></ResultCode></DoorResponse>", true,
       kClientFailure},
      {"police guest", "<PoliceResponse><Guest><RoomNo>0101</RoomNo></Guest></PoliceResponse>",
       true, kClientSuccess},
      {"police without guest", "<PoliceResponse></PoliceResponse>", true, kClientSuccess},
      {"no document", "发卡成功", false, kClientFailure},
      {"nothing", "", false, kClientFailure},
      {"cut short", "<DoorResponse><ResultCode>200</ResultCode>", false, kClientFailure},
      {"two roots", "<A/><B/>", false, kClientFailure},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TAnswer answer = ReadAnswer(c.document);
    EXPECT_EQ(answer.Readable, c.readable);
    EXPECT_EQ(AnswerStatus(answer), c.status);
  }
}

// Guest only contains other elements, so it gives no field of its own; its children are listed in
// order with references resolved, "A&amp;B" becoming "A&B".
TEST(ClientAnswer, FieldsInDocumentOrderNestedOnesIncluded) {
  const TAnswer answer = ReadAnswer(
      "<PoliceResponse><Guest><RoomNo>0101</RoomNo><Name>张三</Name><Address>A&amp;B</Address>"
      "</Guest></PoliceResponse>");
  EXPECT_EQ(answer.Root, "PoliceResponse");
  EXPECT_FALSE(answer.ResultCode);
  EXPECT_THAT(answer.Fields,
              ElementsAre(TAnswerField{"RoomNo", "0101"}, TAnswerField{"Name", "张三"},
                          TAnswerField{"Address", "A&B"}));
}

TEST(ClientAnswer, ReadableFormOneLinePerFieldValuesAsTheyStand) {
  EXPECT_EQ(FormatAnswer(ReadAnswer(kEraseOk)),
            "RequestID:\nResultCode: 200\nResultMessage: 注销卡成功 \nCardNo: 0\n");
  // With no fields to print, the root's name stands alone, so the output is never blank.
  EXPECT_EQ(FormatAnswer(ReadAnswer("<PoliceResponse></PoliceResponse>")), "PoliceResponse:\n");
}

// An answer nested far deeper than any server would send is read without recursion: its one
// value comes back, and nothing overflows the stack.
TEST(ClientAnswer, DeeplyNestedAnswerIsReadWithoutRecursion) {
  // Deep enough that one stack frame per level could exhaust a usual thread stack.
  constexpr int kDepth = 200000;
  std::string document;
  for (int i = 0; i < kDepth; ++i) document += "<a>";
  document += "<ResultCode>200</ResultCode><b>x</b>";
  for (int i = 0; i < kDepth; ++i) document += "</a>";
  const TAnswer answer = ReadAnswer(document);
  ASSERT_TRUE(answer.Readable);
  // The 200000 wrapping elements leave no trace in the list; only the two innermost elements
  // holding text are fields.
  EXPECT_THAT(answer.Fields,
              ElementsAre(TAnswerField{"ResultCode", "200"}, TAnswerField{"b", "x"}));
  EXPECT_EQ(AnswerStatus(answer), kClientSuccess);
}

}  // namespace
