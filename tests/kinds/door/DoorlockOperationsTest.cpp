// A door-lock device carrying out operations submitted from outside a request connection.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "RecordStoreTestSupport.h"
#include "TestDeadline.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/DoorlockKind.h"
#include "kinds/door/DoorlockOperations.h"
#include "kinds/door/DoorlockRunParts.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "kinds/door/store/RoomTurns.h"
#include "kinds/door/store/SqliteSchema.h"
#include "settings/SysOptionUnit.h"

namespace {

using namespace std::chrono_literals;

// A driver with a preset answer that counts its calls.
struct TScriptedDoorlock : TBaseDoorlock {
  bool IssueCard(const TEncoderCard& Card, uint64_t& CardNo) override {
    Starts.push_back(FormatDateTime("yyyy-mm-dd hh:nn", Card.StartTime));
    return Answer(CardNo);
  }
  bool ReadCardContent(uint64_t& CardNo, std::string& Content) override {
    Content = "T0|R01-02-03";
    return Answer(CardNo);
  }
  bool EraseCard() override {
    uint64_t ignored = 0;
    return Answer(ignored);
  }
  bool Answer(uint64_t& CardNo) {
    ++Calls;
    if (Raise) throw std::runtime_error("encoder gone");
    CardNo = -2;
    return Result;
  }
  bool Result = true;
  bool Raise = false;
  int Calls = 0;
  std::vector<std::string> Starts;
};

TIssueCard Issue(int checkInYear) {
  TIssueCard issue;
  issue.Stay.BuildingCode = "01";
  issue.Stay.FloorCode = "02";
  issue.Stay.RoomCode = "03";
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
  const uint64_t minusTwo = ~uint64_t{1};  // past 2^63: the whole 64 bits kept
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
      {"checkout",
       TCheckout{{"R7", "01", "02", "03", ""}},
       0s,
       false,
       true,
       TOutcomeResult::Done,
       0,
       0,
       "",
       {}},
  };
  for (const SubmitCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    TSysOption settings("");
    settings.QueueTimeout = 1;
    TDeviceNeeds needs;
    needs.Settings = &settings;
    needs.Log = log.File();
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

// A driver whose cards for room 02 are written only once the test opens the gate: its encoder
// is busy with another room's card until then.
struct TGatedDoorlock : TScriptedDoorlock {
  bool IssueCard(const TEncoderCard& Card, uint64_t& CardNo) override {
    if (Card.Stay.RoomCode == "02") Gate.wait();
    return TScriptedDoorlock::IssueCard(Card, CardNo);
  }
  std::shared_future<void> Gate;
};

// A room's requests take its turn in the order they arrived, across the encoders: encoder 1
// writes room 0102's card, the new card for room 0101 queued behind it; a copy or a checkout
// for room 0101 sent after it to the free encoder 2 waits for it, so the copy carries the new
// card's start (not the stay before's) and the checkout's row comes after the card's.
TEST(DoorlockSubmit, ARoomsTurnsGoInArrivalOrderAcrossEncoders) {
  const auto card = [](const char* room, bool copy, bool keeps) {
    TIssueCard issue;
    issue.Stay.BuildingCode = "00";
    issue.Stay.FloorCode = "01";
    issue.Stay.RoomCode = room;
    issue.CheckInTime = EncodeDateTime({2026, 12, 17, 9, 0, 0});
    issue.CheckOutTime = EncodeDateTime({2026, 12, 19, 12, 0, 0});
    issue.IsCopy = copy;
    issue.KeepsRoomStart = keeps;
    return issue;
  };
  const struct {
    const char* name;
    bool native, keeps;
    TDoorlockOperation after;
    // The room's history rows: card type, copy, whether the start is the room's stored one.
    std::vector<testsupport::TRow> rows;
  } cases[] = {
      {"a copy, the store in use",
       true,
       false,
       card("01", true, false),
       {{"1", "0", "1"}, {"1", "1", "1"}}},
      {"a copy of a key that keeps its room's start",
       false,
       true,
       card("01", true, true),
       {{"1", "0", "1"}, {"1", "1", "1"}}},
      {"a checkout",
       true,
       false,
       TCheckout{{"G1", "00", "01", "01", ""}},
       {{"1", "0", "1"}, {"2", "0", std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::TTestDeadline deadline(60s, "a room's requests across two encoders");
    testsupport::LogCapture log;
    testsupport::TempDir dir;
    const std::string db = dir.dir() + "Client.db";
    CreateSqliteDatabase(db, storetest::SchemaText("sqlite.sql"));
    testsupport::SqliteExec(db, "insert into T_Room values ('000101', '2008-04-30 10:00:00')");
    TDoorlockRunParts shared(dir.dir(), dir.dir() + "Option.ini", log.File());
    shared.Connect();
    TSysOption settings("");
    settings.UseNativeDoorlockDb = c.native;
    settings.SaveDoorlockRecord = true;
    std::promise<void> gate;
    TGatedDoorlock first, second;
    first.Gate = second.Gate = gate.get_future().share();
    TDeviceNeeds needs;
    needs.Settings = &settings;
    needs.Log = log.File();
    needs.Shared = &shared;
    needs.Clock = [] { return EncodeDateTime({2026, 12, 17, 10, 0, 0}); };
    TDoorlockDevice encoder1(needs);
    needs.Number = 2;
    TDoorlockDevice encoder2(needs);
    encoder1.Use(&first);
    encoder2.Use(&second);

    std::promise<TDoorlockOutcome> other, made, after;
    const auto into = [](std::promise<TDoorlockOutcome>& p) {
      return [&p](TDoorlockOutcome outcome) { p.set_value(outcome); };
    };
    encoder1.Submit(card("02", false, c.keeps), into(other));
    encoder1.Submit(card("01", false, c.keeps), into(made));
    encoder2.Submit(c.after, into(after));
    auto afterDone = after.get_future();
    EXPECT_EQ(afterDone.wait_for(50ms), std::future_status::timeout) << "did not wait";
    gate.set_value();
    for (auto* p : {&other, &made}) EXPECT_EQ(p->get_future().get().Result, TOutcomeResult::Done);
    EXPECT_EQ(afterDone.get().Result, TOutcomeResult::Done);
    EXPECT_EQ(testsupport::SqliteRows(
                  db,
                  "select CardType, cast(IsCopy as integer), LastCheckInTime = (select "
                  "LastCheckInTime from T_Room where RoomNo = '000101') from "
                  "T_IssueCardRecord where RoomNo = '000101' order by Id"),
              c.rows);
  }
}

// A checkout touches no card: with SaveDoorlockRecord it is one history row of card type 2 for
// the room, stamped with the present and the encoder, on either engine; without it, nothing,
// and its outcome and outcome line say so.
TEST(DoorlockCheckout, IsAHistoryRowWithoutTheDriver) {
  const TDateTime now = EncodeDateTime({2026, 12, 17, 10, 15, 0});
  for (const char* engineName : {"SQLite", "PostgreSQL"}) {
    const std::unique_ptr<storetest::TStoreEngine> engine = storetest::MakeEngine(engineName);
    if (!engine) continue;  // no PostgreSQL server to test
    for (const bool save : {false, true}) {
      SCOPED_TRACE(std::string(engineName) + (save ? ", history kept" : ", no history"));
      engine->Exec("delete from T_IssueCardRecord");
      testsupport::LogCapture log;
      TDoorlockRecordManager store(engine->Backend(), "", {}, log.File());
      TSysOption settings("");
      settings.SaveDoorlockRecord = save;
      TScriptedDoorlock driver;
      TDoorlockParts parts;
      parts.Driver = &driver;
      parts.Store = &store;
      parts.Settings = &settings;
      parts.Log = log.File();
      parts.Clock = [now] { return now; };
      parts.EncoderNo = 3;
      const TDoorlockOperation checkout = TCheckout{{"G77", "01", "12", "03", "张三"}};

      const TDoorlockOutcome outcome = CarryOut(checkout, parts);
      EXPECT_EQ(outcome.Result, TOutcomeResult::Done);
      EXPECT_EQ(outcome.Recorded, save);
      EXPECT_EQ(driver.Calls, 0);
      EXPECT_EQ(OutcomeLine(checkout, outcome),
                save ? "房间(03)退房已记录" : "房间(03)退房未保存记录");
      EXPECT_EQ(OutcomeLine(checkout, outcome, "1203"),
                save ? "房间(1203)退房已记录" : "房间(1203)退房未保存记录");
      std::vector<testsupport::TRow> expected;
      if (save)
        expected.push_back({"G77", "0", "011203", "2", std::nullopt, std::nullopt,
                            "2026-12-17 10:15:00", "0", "张三", "2026-12-17 10:15:00", "3"});
      EXPECT_EQ(engine->Rows("select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, "
                             "CheckInTime, CheckOutTime, cast(IsCopy as integer), GuestName, "
                             "OpratingTime, EncoderNo from T_IssueCardRecord"),
                expected);
    }
  }
}

// A checkout waits for its room's turn like a card, so that a card under way for the room at
// another encoder is in the history before it; a wait past QueueTimeout records nothing and is
// Busy, logged as a card's wait is.
TEST(DoorlockCheckout, TakesItsRoomsTurnBeforeItsRow) {
  const std::unique_ptr<storetest::TStoreEngine> engine = storetest::MakeEngine("SQLite");
  ASSERT_TRUE(engine);
  testsupport::LogCapture log;
  TDoorlockRecordManager store(engine->Backend(), "", {}, log.File());
  TSysOption settings("");
  settings.SaveDoorlockRecord = true;
  settings.QueueTimeout = 1;
  TDoorlockParts parts;
  parts.Store = &store;
  parts.Settings = &settings;
  parts.Log = log.File();
  const TDoorlockOperation checkout = TCheckout{{"G77", "01", "12", "03", ""}};
  const auto rows = [&] { return engine->Rows("select RoomNo from T_IssueCardRecord"); };

  TRoomTurns::TTurn card = store.RoomTurns().TryTake("011203");
  ASSERT_TRUE(card.Held());
  const TDoorlockOutcome busy = CarryOut(checkout, parts);
  EXPECT_EQ(busy.Result, TOutcomeResult::Busy);
  EXPECT_FALSE(busy.Recorded);
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"房间011203正在其他编码器发卡，等待其完成",
                                      "房间011203等待其他编码器发卡超过1秒，不再执行，答复失败"}));

  // The card done: the next checkout is recorded, and gives the turn back.
  card.Release();
  const TDoorlockOutcome recorded = CarryOut(checkout, parts);
  EXPECT_EQ(recorded.Result, TOutcomeResult::Done);
  EXPECT_TRUE(recorded.Recorded);
  EXPECT_EQ(rows(), (std::vector<testsupport::TRow>{{"011203"}}));
  EXPECT_TRUE(store.RoomTurns().TryTake("011203").Held());
}

// A key that keeps its room's start (a FIAS key) works the store as UseNativeDoorlockDb does,
// though it is off: a new card starts at its check-in less the delay, as without the store, and
// that start is stored; a copy sent later carries it, not its own check-in; a copy for a room
// without a start takes the present less the delay and stores it. An issue without the flag
// (an XML request) leaves the store alone and starts at its own check-in.
TEST(DoorlockIssue, AKeyThatKeepsTheRoomStartCarriesItToItsCopies) {
  const std::unique_ptr<storetest::TStoreEngine> engine = storetest::MakeEngine("SQLite");
  ASSERT_TRUE(engine);
  const auto at = [](int hour) { return EncodeDateTime({2026, 12, 17, hour, 0, 0}); };
  for (const bool keeps : {true, false}) {
    SCOPED_TRACE(keeps ? "keeps the room's start" : "an XML request");
    engine->Exec("delete from T_Room");
    testsupport::LogCapture log;
    TDoorlockRecordManager store(engine->Backend(), "", {}, log.File());
    TSysOption settings("");
    settings.UseNativeDoorlockDb = false;
    settings.DelayMinutes = 10;
    TScriptedDoorlock driver;
    TDoorlockParts parts;
    parts.Driver = &driver;
    parts.Store = &store;
    parts.Settings = &settings;
    parts.Log = log.File();
    parts.Clock = [&] { return at(16); };
    TIssueCard card = Issue(2026);
    card.CheckOutTime = EncodeDateTime({2026, 12, 20, 12, 0, 0});
    card.KeepsRoomStart = keeps;
    card.IsCopy = true;
    card.Stay.RoomCode = "04";
    card.CheckInTime = at(9);
    EXPECT_EQ(CarryOut(card, parts).Result, TOutcomeResult::Done);
    card.Stay.RoomCode = "03";
    card.IsCopy = false;
    card.CheckInTime = at(8);
    const TDoorlockOutcome made = CarryOut(card, parts);
    EXPECT_EQ(made.Result, TOutcomeResult::Done);
    EXPECT_EQ(OutcomeLine(card, made, "1203"), "房间(1203)发卡成功") << "the front end's room";
    card.IsCopy = true;
    card.CheckInTime = at(15);
    EXPECT_EQ(CarryOut(card, parts).Result, TOutcomeResult::Done);

    if (keeps) {
      EXPECT_EQ(driver.Starts, (std::vector<std::string>{"2026-12-17 15:50", "2026-12-17 07:50",
                                                         "2026-12-17 07:50"}));
      EXPECT_EQ(engine->Rows("select RoomNo, LastCheckInTime from T_Room order by RoomNo"),
                (std::vector<testsupport::TRow>{{"010203", "2026-12-17 07:50:00"},
                                                {"010204", "2026-12-17 15:50:00"}}));
    } else {
      EXPECT_EQ(driver.Starts, (std::vector<std::string>{"2026-12-17 08:50", "2026-12-17 07:50",
                                                         "2026-12-17 14:50"}));
      EXPECT_TRUE(engine->Rows("select RoomNo from T_Room").empty());
    }
  }
}

}  // namespace
