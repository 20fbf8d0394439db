// The hand-tag, member-card and police operations carried out on a driver: what reaches the
// driver, what the outcome keeps of its answer, and the outcome lines the log gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinds/hand/BaseHandUnit.h"
#include "kinds/hand/HandOperations.h"
#include "kinds/member/BaseMemberUnit.h"
#include "kinds/member/MemberOperations.h"
#include "kinds/police/BasePoliceUnit.h"
#include "kinds/police/PoliceOperations.h"

namespace {

// A hand-tag driver that answers `ok` with tag "H7" and notes each call.
struct TScriptedHand : TBaseHand {
  bool IssueHand(std::string& HandNo) override { return Note("issue", HandNo); }
  bool ReadHand(std::string& HandNo) override { return Note("read", HandNo); }
  bool EraseHand(std::string& HandNo) override { return Note("erase", HandNo); }
  // The three overrides share this: it records which one was called and fills the tag number
  // before returning, whatever `ok` says. A failed call therefore leaves "H7" behind too, which
  // the test needs to tell a kept number from a dropped one.
  bool Note(const char* call, std::string& HandNo) {
    calls.push_back(call);
    HandNo = "H7";
    return ok;
  }
  bool ok = true;
  std::vector<std::string> calls;
};

TEST(HandOperations, EachOperationReachesItsDriverCallAndKeepsTheTagNumber) {
  // Each operation appears once succeeding and once failing. The log texts are spelled out because
  // they follow no common pattern: an issue says 写手牌卡 on success but 发手牌 on failure.
  const struct {
    THandOperation operation;
    bool ok;
    const char* call;
    const char* line;
  } cases[] = {
      {TIssueHand{}, true, "issue", "写手牌卡成功"},
      {TIssueHand{}, false, "issue", "发手牌失败"},
      {TReadHand{}, true, "read", "读手牌成功，卡号为：H7"},
      {TReadHand{}, false, "read", "读手牌失败"},
      {TEraseHand{}, true, "erase", "注销手牌成功"},
      {TEraseHand{}, false, "erase", "注销手牌失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A new driver for each row, so `calls` holds what this row alone caused.
    TScriptedHand driver;
    driver.ok = c.ok;
    const THandOutcome outcome = CarryOut(c.operation, THandParts{&driver});
    // Comparing the whole list catches a wrong call and also a second or missing one.
    EXPECT_EQ(driver.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(outcome.Result, c.ok ? TOutcomeResult::Done : TOutcomeResult::Failed);
    // A failed operation keeps what the driver gave: an issue's answer carries it.
    EXPECT_EQ(outcome.HandNo, "H7");
    EXPECT_EQ(OutcomeLine(c.operation, outcome), c.line);

    // With no driver in the parts, the operation must fail without a crash and leave the tag
    // number empty, unlike a driver's failure, which keeps "H7".
    const THandOutcome none = CarryOut(c.operation, THandParts{});
    EXPECT_EQ(none.Result, TOutcomeResult::Failed);
    EXPECT_EQ(none.HandNo, "");
  }
}

// A member-card driver that notes what it is given and answers `ok`, filling a read's values.
struct TScriptedMember : TBaseMember {
  bool WriteMemberCard(std::string CardNo, std::string Text2, std::string Text3, std::string Text4,
                       int32_t Channel) override {
    // Joining the arguments in order lets one comparison catch a swapped or lost value: M1, a, b,
    // c and channel 11 give "M1|a|b|c|11".
    given = CardNo + "|" + Text2 + "|" + Text3 + "|" + Text4 + "|" + std::to_string(Channel);
    return ok;
  }
  bool ReadMemberCard(bool ReadFlag, std::string& CardNo, std::string& Password,
                      std::string& ExpireDate, std::string& GuestName, std::string& Score,
                      int32_t Channel) override {
    // A read receives just the flag and the channel as input; the five strings are filled in
    // below.
    given = std::string(ReadFlag ? "flag" : "noflag") + "|" + std::to_string(Channel);
    // Five different values, so an outcome that mixes up two fields shows. They are set even when
    // `ok` is false.
    CardNo = "M7", Password = "pw", ExpireDate = "2030-01-01", GuestName = "张三", Score = "12";
    return ok;
  }
  bool PrintMemberCard(std::string CardNo, std::string PrintText) override {
    given = CardNo + "|" + PrintText;
    return ok;
  }
  bool ok = true;
  std::string given;
};

TEST(MemberOperations, EachOperationHandsItsValuesToTheDriver) {
  // `given` is the joined text the driver should have noted. The rows also pin the channel
  // numbers: AllianceChannel arrives as 11 and HotelMemberChannel as -1.
  const struct {
    TMemberOperation operation;
    bool ok;
    const char* given;
    const char* line;
  } cases[] = {
      {TWriteMemberCard{"M1", "a", "b", "c", AllianceChannel}, true, "M1|a|b|c|11",
       "写卡成功,卡号为:M1"},
      {TWriteMemberCard{"M1", "a", "b", "c", HotelMemberChannel}, false, "M1|a|b|c|-1",
       "写卡失败,卡号为:M1"},
      {TReadMemberCard{true, AllianceChannel}, true, "flag|11", "读卡成功，卡号为：M7"},
      {TReadMemberCard{false, HotelMemberChannel}, false, "noflag|-1", "读卡失败"},
      {TPrintMemberCard{"M1", "\r\n余额:300"}, true, "M1|\r\n余额:300", "打印卡成功"},
      {TPrintMemberCard{"M1", "x"}, false, "M1|x", "打印卡失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TScriptedMember driver;
    driver.ok = c.ok;
    const TMemberOutcome outcome = CarryOut(c.operation, TMemberParts{&driver});
    EXPECT_EQ(driver.given, c.given);
    EXPECT_EQ(outcome.Result, c.ok ? TOutcomeResult::Done : TOutcomeResult::Failed);
    EXPECT_EQ(OutcomeLine(c.operation, outcome), c.line);
    // The same operation without a driver fails, even in the rows where the driver would have said
    // yes.
    EXPECT_EQ(CarryOut(c.operation, TMemberParts{}).Result, TOutcomeResult::Failed);
  }
  // The loop sees no more of a read than the card number in its log line, so the five returned
  // values are compared here, in one go and in a fixed order.
  TScriptedMember driver;
  const TMemberOutcome read = CarryOut(TReadMemberCard{}, TMemberParts{&driver});
  EXPECT_EQ(std::vector<std::string>(
                {read.CardNo, read.Password, read.ExpireDate, read.GuestName, read.Score}),
            std::vector<std::string>({"M7", "pw", "2030-01-01", "张三", "12"}));
}

// A police driver whose guest record it keeps and changes at its next call.
struct TChangingPolice : TBasePolice {
  // Returns a pointer to its own record and overwrites the room number at each call with a guest:
  // "1" at the first, "2" at the second. With no guest it returns null and leaves the count alone.
  const TGuest* GetGuest() override {
    if (!hasGuest) return nullptr;
    guest.RoomNo = std::to_string(++calls);
    return &guest;
  }
  bool hasGuest = true;
  int calls = 0;
  TGuest guest;
};

TEST(PoliceOperations, TheGuestIsACopyTakenAtTheCall) {
  TChangingPolice driver;
  const TPoliceOutcome first = CarryOut(TReportGuest{}, TPoliceParts{&driver});
  // The second call comes before the first outcome is looked at. An outcome that kept the driver's
  // pointer would now show room "2" in both; a copy still shows "1" in the first.
  const TPoliceOutcome second = CarryOut(TReportGuest{}, TPoliceParts{&driver});
  EXPECT_EQ(first.Result, TOutcomeResult::Done);
  // Must stop the test if either guest is absent, since both are dereferenced next.
  ASSERT_TRUE(first.Guest && second.Guest);
  EXPECT_EQ(first.Guest->RoomNo, "1");
  EXPECT_EQ(second.Guest->RoomNo, "2");

  driver.hasGuest = false;
  // Two ways to have no guest, a driver that returns null and no driver at all, must give the same
  // failed outcome.
  for (const TPoliceParts& parts : {TPoliceParts{&driver}, TPoliceParts{}}) {
    const TPoliceOutcome none = CarryOut(TReportGuest{}, parts);
    EXPECT_EQ(none.Result, TOutcomeResult::Failed);
    EXPECT_FALSE(none.Guest);
  }
}

}  // namespace
