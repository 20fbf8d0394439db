// The three kinds' handlers when the answer can't be written: the hand-tag handler logs the
// error and finishes its lines; the member-card and police handlers leave no trace of it.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "LogCapture.h"
#include "kinds/HandMessageHandlerUnit.h"
#include "kinds/MemberMessageHandlerUnit.h"
#include "kinds/PoliceMessageHandlerUnit.h"

namespace {

using Lines = std::vector<std::string>;

// A connection whose writes fail.
class TBrokenConnection : public TConnection {
 public:
  void Write(const std::string&) override { throw std::runtime_error("connection reset"); }
};

TEST(KindHandlers, FailedWriteIsLoggedOnlyByTheHandTagHandler) {
  const std::string hand500 =
      "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode><ResultMessage>"
      "读手牌卡失败</ResultMessage><HandNo></HandNo></DoorResponse>";
  const struct {
    std::function<std::unique_ptr<TMessageHandler>()> create;
    std::string request;
    Lines log;
  } cases[] = {
      {[] { return std::make_unique<THandMessageHandler>(); },
       "<R type=\"ReadHand\"/>",
       {"收到消息: \r\n<R type=\"ReadHand\"/>", "执行操作->", "读手牌失败", "connection reset",
        "返回数据:" + hand500, "完成一次操作"}},
      {[] { return std::make_unique<TMemberMessageHandler>(); },
       "<R type=\"PrintMemberCard\"><a/><b/><c/></R>",
       {"收到消息: \r\n<R type=\"PrintMemberCard\"><a/><b/><c/></R>", "打印卡失败"}},
      {[] { return std::make_unique<TPoliceMessageHandler>(); },
       "x",
       {"收到消息: \r\nx", "返回结果: \r\n<PoliceResponse></PoliceResponse>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    testsupport::LogCapture log;
    TBrokenConnection connection;
    EXPECT_NO_THROW(c.create()->HandleRequest(connection, c.request));
    EXPECT_EQ(log.Lines(), c.log);
  }
}

}  // namespace
