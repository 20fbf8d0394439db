// The three kinds' XML handlers when the answer can't be written: the hand-tag handler logs the
// error and finishes its lines; the member-card and police handlers leave no trace of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

#include "LogCapture.h"
#include "frontends/xml/HandXml.h"
#include "frontends/xml/MemberXml.h"
#include "frontends/xml/PoliceXml.h"
#include "kinds/hand/BaseHandUnit.h"
#include "kinds/member/BaseMemberUnit.h"
#include "kinds/police/BasePoliceUnit.h"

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
      {[] { return std::make_unique<THandXmlHandler>(THandParts{}); },
       "<R type=\"ReadHand\"/>",
       {"收到消息: \r\n<R type=\"ReadHand\"/>", "执行操作->", "读手牌失败", "connection reset",
        "返回数据:" + hand500, "完成一次操作"}},
      {[] { return std::make_unique<TMemberXmlHandler>(TMemberParts{}); },
       "<R type=\"PrintMemberCard\"><a/><b/><c/></R>",
       {"收到消息: \r\n<R type=\"PrintMemberCard\"><a/><b/><c/></R>", "打印卡失败"}},
      {[] { return std::make_unique<TPoliceXmlHandler>(TPoliceParts{}); },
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

// A connection that keeps what is written.
class TRecordingConnection : public TConnection {
 public:
  void Write(const std::string& bytes) override { written += bytes; }
  std::string written;
};

// Drivers that would succeed at everything and count what they are asked.
struct TWillingHand : TBaseHand {
  bool IssueHand(std::string& HandNo) override { return ++calls, HandNo = "H1", true; }
  bool ReadHand(std::string& HandNo) override { return ++calls, HandNo = "H1", true; }
  bool EraseHand(std::string& HandNo) override { return ++calls, HandNo = "H1", true; }
  int calls = 0;
};
struct TWillingMember : TBaseMember {
  bool WriteMemberCard(std::string, std::string, std::string, std::string, int32_t) override {
    return ++calls, true;
  }
  bool ReadMemberCard(bool, std::string& CardNo, std::string& Password, std::string& ExpireDate,
                      std::string& GuestName, std::string& Score, int32_t) override {
    CardNo = Password = ExpireDate = GuestName = Score = "v";
    return ++calls, true;
  }
  bool PrintMemberCard(std::string, std::string) override { return ++calls, true; }
  int calls = 0;
};
struct TWillingPolice : TBasePolice {
  const TGuest* GetGuest() override { return ++calls, &guest; }
  TGuest guest = [] {
    TGuest g;
    g.RoomNo = "101";
    g.GenderID = "1";
    return g;
  }();
  int calls = 0;
};

// A request that waited too long for the device is answered as its operation failed, with the
// kind's own failure texts and log lines, and the driver, present and willing, is not asked.
TEST(KindHandlers, AnsweredAsFailedWithoutAskingTheDriver) {
  TWillingHand hand;
  TWillingMember member;
  TWillingPolice police;
  const auto handAnswer = [](const std::string& message) {
    return "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode><ResultMessage>" +
           message + "</ResultMessage><HandNo></HandNo></DoorResponse>";
  };
  const auto memberAnswer = [](const std::string& message, const std::string& cardNo) {
    return "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode><ResultMessage>" +
           message + "</ResultMessage><CardNo>" + cardNo +
           "</CardNo><ExpireDate></ExpireDate><GuestName></GuestName><Score></Score><Password>"
           "</Password></DoorResponse>";
  };
  const std::string police500 = "<PoliceResponse></PoliceResponse>";
  const struct {
    std::function<std::unique_ptr<TMessageHandler>()> create;
    std::string request;
    std::string answer;
    std::string outcomeLine;  // the kind's line for the failed operation
  } cases[] = {
      {[&] { return std::make_unique<THandXmlHandler>(THandParts{&hand}); },
       "<R type=\"IssueHand\"/>", handAnswer("发手牌卡失败"), "发手牌失败"},
      {[&] { return std::make_unique<THandXmlHandler>(THandParts{&hand}); },
       "<R type=\"ReadHand\"/>", handAnswer("读手牌卡失败"), "读手牌失败"},
      {[&] { return std::make_unique<THandXmlHandler>(THandParts{&hand}); },
       "<R type=\"EraseHand\"/>", handAnswer("注销手牌失败 "), "注销手牌失败"},
      {[&] { return std::make_unique<TMemberXmlHandler>(TMemberParts{&member}); },
       "<R type=\"WriteMemberCard\"><i/><a>M7</a><b/><c/><d/></R>", memberAnswer("写卡失败", "M7"),
       "写卡失败,卡号为:M7"},
      {[&] { return std::make_unique<TMemberXmlHandler>(TMemberParts{&member}); },
       "<R type=\"ReadMemberCard\"><i/><a>1</a></R>", memberAnswer("读卡失败", ""), "读卡失败"},
      {[&] { return std::make_unique<TMemberXmlHandler>(TMemberParts{&member}); },
       "<R type=\"PrintMemberCard\"><i/><a>M7</a><b>x</b></R>", memberAnswer("打印卡失败", ""),
       "打印卡失败"},
      {[&] { return std::make_unique<TPoliceXmlHandler>(TPoliceParts{&police}); }, "x", police500,
       "返回结果: \r\n" + police500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    testsupport::LogCapture log;
    TRecordingConnection connection;
    const auto handler = c.create();
    handler->AnswerFailed(connection, c.request);
    EXPECT_EQ(handler->Outcome(), TOutcomeResult::Busy);
    EXPECT_EQ(connection.written, c.answer + '\0');
    const Lines lines = log.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "收到消息: \r\n" + c.request);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.outcomeLine), lines.end());
  }
  EXPECT_EQ(hand.calls + member.calls + police.calls, 0);
}

}  // namespace
