// The three kinds' XML front ends when the answer can't be written: the hand tag logs the error
// after its lines; the member card and the police leave no trace of it. And when a request
// waited too long for its device.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

#include "LogCapture.h"
#include "XmlServeSupport.h"
#include "frontends/xml/HandXml.h"
#include "frontends/xml/MemberXml.h"
#include "frontends/xml/PoliceXml.h"
#include "kinds/hand/BaseHandUnit.h"
#include "kinds/member/BaseMemberUnit.h"
#include "kinds/police/BasePoliceUnit.h"

namespace {

using Lines = std::vector<std::string>;

// The three kinds' front ends, each over a device that carries its operations out at once with
// the given driver (none when null).
struct TKindDevices {
  // Each lambda copies the driver pointer, not the driver, so a driver passed in must outlive this
  // object. A null pointer is passed on to CarryOut as it is.
  TKindDevices(TBaseHand* hand, TBaseMember* member, TBasePolice* police)
      : Hand([hand](const THandOperation& op) { return CarryOut(op, THandParts{hand}); }),
        Member([member](const TMemberOperation& op) { return CarryOut(op, TMemberParts{member}); }),
        Police(
            [police](const TPoliceOperation& op) { return CarryOut(op, TPoliceParts{police}); }) {}
  // The tests set Log and Busy on each device separately, and front ends are built over what
  // Submit() returns.
  xmltest::TAtOnceDevice<THandOperation, THandOutcome> Hand;
  xmltest::TAtOnceDevice<TMemberOperation, TMemberOutcome> Member;
  xmltest::TAtOnceDevice<TPoliceOperation, TPoliceOutcome> Police;
};

TEST(KindHandlers, FailedWriteIsLoggedOnlyByTheHandTagHandler) {
  const std::string hand500 =
      "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode><ResultMessage>"
      "读手牌卡失败</ResultMessage><HandNo></HandNo></DoorResponse>";
  // With no drivers the hand and member operations end as failed, which gives the 读手牌失败 and 打印卡失败
  // lines expected below.
  TKindDevices devices(nullptr, nullptr, nullptr);
  const struct {
    // A factory rather than a ready service, because each case has its own log and that log
    // doesn't exist until the loop runs.
    std::function<std::unique_ptr<TXmlKindService>(const TLogFile*)> create;
    std::string request;
    // The complete log in order, so an extra line fails the case just as a missing one does.
    Lines log;
  } cases[] = {
      // The answer is written once the exchange is over: its failure is the last line.
      {[&](const TLogFile* log) { return std::make_unique<THandXml>(devices.Hand.Submit(), log); },
       "<R type=\"ReadHand\"/>",
       {"收到消息: \r\n<R type=\"ReadHand\"/>", "执行操作->", "读手牌失败", "返回数据:" + hand500,
        "完成一次操作", "connection reset"}},
      {[&](const TLogFile* log) {
         // The list ends with the operation's own failure line; a line for the failed write would
         // make the comparison fail.
         return std::make_unique<TMemberXml>(devices.Member.Submit(), log);
       },
       "<R type=\"PrintMemberCard\"><a/><b/><c/></R>",
       {"收到消息: \r\n<R type=\"PrintMemberCard\"><a/><b/><c/></R>", "打印卡失败"}},
      {[&](const TLogFile* log) {
         // The request is not even XML, and the front end still logs and answers an empty
         // PoliceResponse.
         return std::make_unique<TPoliceXml>(devices.Police.Submit(), log);
       },
       "x",
       {"收到消息: \r\nx", "返回结果: \r\n<PoliceResponse></PoliceResponse>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    testsupport::LogCapture log;
    // The devices outlive the loop body but the log does not, so they must be pointed at the new
    // log in each round; otherwise they would keep a pointer into a destroyed one.
    devices.Hand.Log = devices.Member.Log = devices.Police.Log = log.File();
    xmltest::TAnswerSink connection;
    connection.Log = log.File();
    connection.Failure = "connection reset";
    const auto service = c.create(log.File());
    // All cases share the same broken connection setup, so what differs between kinds comes from
    // the service, which also supplies FailedWrites(). The failed write must not surface as an
    // exception either.
    EXPECT_NO_THROW(
        connection.Deliver(xmltest::ServeNow(*service, c.request), service->FailedWrites()));
    EXPECT_EQ(log.Lines(), c.log);
  }
}

// Drivers that would succeed at everything and count what they are asked.
struct TWillingHand : TBaseHand {
  // The comma operator runs left to right: count the call, fill HandNo, then return the last
  // operand, true.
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
    // The assignment chains from the right, so all five outputs end up as "v"; any of them in an
    // answer would show that the driver was asked.
    CardNo = Password = ExpireDate = GuestName = Score = "v";
    return ++calls, true;
  }
  bool PrintMemberCard(std::string, std::string) override { return ++calls, true; }
  int calls = 0;
};
struct TWillingPolice : TBasePolice {
  // The pointer refers to this object's own member, so it stays valid only while the driver lives.
  const TGuest* GetGuest() override { return ++calls, &guest; }
  // The lambda is called on the spot to fill two fields; the others keep what TGuest's default
  // construction gives them.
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
  // Declared before the devices, which keep pointers to them, so the drivers are destroyed after
  // the devices.
  TWillingHand hand;
  TWillingMember member;
  TWillingPolice police;
  const auto handAnswer = [](const std::string& message) {
    return "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode><ResultMessage>" +
           message + "</ResultMessage><HandNo></HandNo></DoorResponse>";
  };
  // The card number is a parameter because the answer to a failed write repeats the one from the
  // request, while failed reads and prints leave it empty.
  const auto memberAnswer = [](const std::string& message, const std::string& cardNo) {
    return "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode><ResultMessage>" +
           message + "</ResultMessage><CardNo>" + cardNo +
           "</CardNo><ExpireDate></ExpireDate><GuestName></GuestName><Score></Score><Password>"
           "</Password></DoorResponse>";
  };
  const std::string police500 = "<PoliceResponse></PoliceResponse>";
  TKindDevices devices(&hand, &member, &police);
  devices.Hand.Busy = devices.Member.Busy = devices.Police.Busy = true;
  const struct {
    std::function<std::unique_ptr<TXmlKindService>(const TLogFile*)> create;
    std::string request;
    // Compared byte for byte, so the space that ends the EraseHand message counts, although its
    // log line has none.
    std::string answer;
    std::string outcomeLine;  // the kind's line for the failed operation
  } cases[] = {
      {[&](const TLogFile* log) { return std::make_unique<THandXml>(devices.Hand.Submit(), log); },
       "<R type=\"IssueHand\"/>", handAnswer("发手牌卡失败"), "发手牌失败"},
      {[&](const TLogFile* log) { return std::make_unique<THandXml>(devices.Hand.Submit(), log); },
       "<R type=\"ReadHand\"/>", handAnswer("读手牌卡失败"), "读手牌失败"},
      {[&](const TLogFile* log) { return std::make_unique<THandXml>(devices.Hand.Submit(), log); },
       "<R type=\"EraseHand\"/>", handAnswer("注销手牌失败 "), "注销手牌失败"},
      {[&](const TLogFile* log) {
         // The number is taken from the second child whatever its name: M7 in <a> shows up both in
         // the answer and in the log line.
         return std::make_unique<TMemberXml>(devices.Member.Submit(), log);
       },
       "<R type=\"WriteMemberCard\"><i/><a>M7</a><b/><c/><d/></R>", memberAnswer("写卡失败", "M7"),
       "写卡失败,卡号为:M7"},
      {[&](const TLogFile* log) {
         return std::make_unique<TMemberXml>(devices.Member.Submit(), log);
       },
       "<R type=\"ReadMemberCard\"><i/><a>1</a></R>", memberAnswer("读卡失败", ""), "读卡失败"},
      {[&](const TLogFile* log) {
         // M7 is in the request here too, yet the expected CardNo is empty, unlike for
         // WriteMemberCard.
         return std::make_unique<TMemberXml>(devices.Member.Submit(), log);
       },
       "<R type=\"PrintMemberCard\"><i/><a>M7</a><b>x</b></R>", memberAnswer("打印卡失败", ""),
       "打印卡失败"},
      {[&](const TLogFile* log) {
         return std::make_unique<TPoliceXml>(devices.Police.Submit(), log);
       },
       "x", police500, "返回结果: \r\n" + police500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    testsupport::LogCapture log;
    devices.Hand.Log = devices.Member.Log = devices.Police.Log = log.File();
    xmltest::TAnswerSink connection;
    connection.Log = log.File();
    const auto service = c.create(log.File());
    const TXmlReply reply = xmltest::ServeNow(*service, c.request);
    connection.Deliver(reply, service->FailedWrites());
    // The XML reads like an ordinary failure; the outcome is what tells a busy device apart.
    EXPECT_EQ(reply.Outcome, TOutcomeResult::Busy);
    // ASSERT rather than EXPECT, since the next line indexes Writes[0]; a failure here leaves the
    // whole test, skipping the remaining cases.
    ASSERT_EQ(connection.Writes.size(), 1u);
    // The answer goes out with one closing NUL. It is added as a char, because appending the
    // literal "\0" would add nothing.
    EXPECT_EQ(connection.Writes[0], c.answer + '\0');
    const Lines lines = log.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "收到消息: \r\n" + c.request);
    // Searched for anywhere in the log, since the lines around it differ from kind to kind.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.outcomeLine), lines.end());
  }
  // The counters start at 0 and only grow, so a zero sum means no driver was called in any case.
  EXPECT_EQ(hand.calls + member.calls + police.calls, 0);
}

}  // namespace
