// A door-lock device carrying out operations submitted from outside a request connection.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>

#include "LogCapture.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/DoorlockKind.h"
#include "kinds/door/DoorlockOperations.h"
#include "settings/SysOptionUnit.h"

namespace {

using namespace std::chrono_literals;

// A driver with a preset answer that counts its calls.
struct TScriptedDoorlock : TBaseDoorlock {
  bool IssueCard(std::string, std::string, std::string, std::string, std::string, TDateTime,
                 TDateTime, bool, int64_t& CardNo) override {
    return Answer(CardNo);
  }
  bool ReadCardContent(int64_t& CardNo, std::string& Content) override {
    Content = "T0|R01-02-03";
    return Answer(CardNo);
  }
  bool EraseCard() override {
    int64_t ignored = 0;
    return Answer(ignored);
  }
  bool Answer(int64_t& CardNo) {
    ++Calls;
    if (Raise) throw std::runtime_error("encoder gone");
    CardNo = -2;
    return Result;
  }
  bool Result = true;
  bool Raise = false;
  int Calls = 0;
};

TIssueCard Issue(int checkInYear) {
  TIssueCard issue;
  issue.BuildingCode = "01";
  issue.FloorCode = "02";
  issue.RoomCode = "03";
  issue.CheckInTime = EncodeDateTime({checkInYear, 5, 1, 14, 0, 0});
  issue.CheckOutTime = EncodeDateTime({2024, 5, 3, 12, 0, 0});
  return issue;
}

struct SubmitCase {
  const char* name;
  TDoorlockOperation operation;
  std::chrono::seconds waited;  // between Submit and the worker taking it up
  bool driverResult, driverRaises;
  TOutcomeResult result;
  int driverCalls;
  uint64_t cardNo;
  std::string content;
  std::optional<std::string> logLine;  // the log's last line, when it says why
};

// Submit queues behind the worker's requests and reports each way an operation can end; one
// that waited past QueueTimeout, or whose stay a card can't carry, never reaches the driver.
TEST(DoorlockSubmit, EachOutcome) {
  const uint64_t minusTwo = static_cast<uint64_t>(int64_t{-2});
  const SubmitCase cases[] = {
      {"issued", Issue(2024), 0s, true, false, TOutcomeResult::Done, 1, minusTwo, "", {}},
      {"issue failed", Issue(2024), 1s, false, false, TOutcomeResult::Failed, 1, minusTwo, "", {}},
      {"read", TReadCard{}, 0s, true, false, TOutcomeResult::Done, 1, minusTwo, "T0|R01-02-03", {}},
      {"erased", TEraseCard{}, 0s, true, false, TOutcomeResult::Done, 1, 0, "", {}},
      {"busy", TEraseCard{}, 2s, true, false, TOutcomeResult::Busy, 0, 0, "",
       "请求等待设备超过1秒，不再执行，答复失败"},
      {"stay a card can't carry",
       Issue(1999),
       0s,
       true,
       false,
       TOutcomeResult::Refused,
       0,
       0,
       "",
       {}},
      {"driver raises", TReadCard{}, 0s, true, true, TOutcomeResult::Failed, 1, 0, "",
       "encoder gone"},
  };
  for (const SubmitCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    TSysOption settings("");
    settings.QueueTimeout = 1;
    TDeviceNeeds needs;
    needs.Settings = &settings;
    TDoorlockDevice device(needs);
    TScriptedDoorlock driver;
    driver.Result = c.driverResult;
    driver.Raise = c.driverRaises;
    device.Use(&driver);
    const auto start = std::chrono::steady_clock::now();
    int clockReads = 0;
    device.QueueClock = [&] { return start + (clockReads++ == 0 ? 0s : c.waited); };

    std::promise<TDoorlockOutcome> done;
    device.Submit(c.operation, [&done](TDoorlockOutcome outcome) { done.set_value(outcome); });
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    const TDoorlockOutcome outcome = future.get();
    EXPECT_EQ(outcome.Result, c.result);
    EXPECT_EQ(outcome.CardNo, c.cardNo);
    EXPECT_EQ(outcome.Content, c.content);
    EXPECT_EQ(driver.Calls, c.driverCalls);
    if (c.logLine) {
      ASSERT_FALSE(log.Lines().empty());
      EXPECT_EQ(log.Lines().back(), *c.logLine);
    }
  }
}

}  // namespace
