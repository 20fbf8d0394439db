// The answer document the kinds share: the head, the kind's elements in their order, and the
// escaping that the answer's flag turns on for every value, the head's as much as the
// elements'.
#include "frontends/xml/XmlAnswer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlAnswerTest, EveryValueEscapedOrNoneInTheElementsOrder) {
  struct Case {
    const char* name;
    bool escaped;
    std::string expected;
  };
  const Case cases[] = {
      {"escaped", true,
       "<DoorResponse><RequestID>a&amp;b</RequestID><ResultCode>&lt;5&gt;</ResultCode>"
       "<ResultMessage>x&gt;y</ResultMessage><Score>1&amp;2</Score><CardNo>&lt;9</CardNo>"
       "<Password></Password></DoorResponse>"},
      {"as they are", false,
       "<DoorResponse><RequestID>a&b</RequestID><ResultCode><5></ResultCode>"
       "<ResultMessage>x>y</ResultMessage><Score>1&2</Score><CardNo><9</CardNo>"
       "<Password></Password></DoorResponse>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXmlAnswer answer;
    answer.RequestID = "a&b";
    answer.ResultCode = "<5>";
    answer.ResultMessage = "x>y";
    answer.Elements = {{"Score", "1&2"}, {"CardNo", "<9"}, {"Password", ""}};
    answer.Escaped = c.escaped;
    EXPECT_EQ(answer.ToXml(), c.expected);
  }
  EXPECT_EQ(TXmlAnswer().ToXml(),
            "<DoorResponse><RequestID></RequestID><ResultCode></ResultCode><ResultMessage>"
            "</ResultMessage></DoorResponse>");
}

}  // namespace
