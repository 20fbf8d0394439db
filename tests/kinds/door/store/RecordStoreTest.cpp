// The record store against each engine: the same cases for SQLite and PostgreSQL (skipped
// without DOORLOCK_TEST_PG), then what only one engine or the factory does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "RecordStoreTestSupport.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "kinds/door/store/SqliteRecordStore.h"
#include "kinds/door/store/SqliteSchema.h"

namespace {

using namespace storetest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

const TDateTime T1 = At(2024, 5, 1, 13, 50, 0);
const TDateTime T2 = At(2024, 5, 2, 8, 5, 30);

class RecordStoreTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    Engine = MakeEngine(GetParam());
    if (!Engine) GTEST_SKIP() << "DOORLOCK_TEST_PG is not set: no PostgreSQL server to test";
    Store = std::make_unique<TDoorlockRecordManager>(
        Engine->Backend(), "", TDoorlockRecordManager::TNoticeSink{}, Log.File());
    ASSERT_TRUE(Store->Connect());
    ASSERT_THAT(Log.Take(), IsEmpty());
  }

  // The one error line that an operation logged.
  void ExpectOneErrorLine(const char* what) {
    const auto lines = Log.Take();
    ASSERT_THAT(lines, SizeIs(1)) << what;
    EXPECT_THAT(lines[0], Not(IsEmpty())) << what;
    EXPECT_THAT(lines[0], Not(HasSubstr("房间"))) << what;
  }

  TLogCapture Log;
  std::unique_ptr<TStoreEngine> Engine;
  std::unique_ptr<TDoorlockRecordManager> Store;
};

TEST_P(RecordStoreTest, LookupGivesTheStoredTimeOrZero) {
  EXPECT_EQ(Store->GetLastCheckInTime("101"), 0);
  Engine->Exec("insert into T_Room(RoomNo, LastCheckInTime) values ('102', NULL)");
  EXPECT_EQ(Store->GetLastCheckInTime("102"), 0);
  ASSERT_TRUE(Store->InsertRoom("103", T1));
  EXPECT_EQ(Text(Store->GetLastCheckInTime("103")), "2024-05-01 13:50:00.000");
  EXPECT_THAT(Log.Take(), ElementsAre("新建房间103"));
}

TEST_P(RecordStoreTest, UpdateOfAMissingRoomInsertsItThenUpdatesIt) {
  Store->UpdateLastCheckInTime("000101", T1);
  EXPECT_THAT(Log.Take(), ElementsAre("新建房间000101"));
  EXPECT_EQ(Text(Store->GetLastCheckInTime("000101")), Text(T1));

  Store->UpdateLastCheckInTime("000101", T2);
  EXPECT_THAT(Log.Take(), IsEmpty());
  EXPECT_EQ(Text(Store->GetLastCheckInTime("000101")), "2024-05-02 08:05:30.000");
  EXPECT_THAT(Engine->Rows("select LastCheckInTime from T_Room"),
              ElementsAre(ElementsAre("2024-05-02 08:05:30")));

  // No time is stored as an empty value.
  Store->UpdateLastCheckInTime("000102", 0);
  EXPECT_EQ(Store->GetLastCheckInTime("000102"), 0);
  EXPECT_THAT(Engine->Rows("select LastCheckInTime from T_Room where RoomNo='000102'"),
              ElementsAre(ElementsAre(std::nullopt)));
  EXPECT_THAT(Log.Take(), ElementsAre("新建房间000102"));
}

// A start time never goes back: a card that took longer than a later one, another
// workstation's card or a clock set back leaves the later time; a room without a time, or
// with one that is no time, takes the new one. Times are compared as times, whatever form
// another program wrote the stored one in (a 'T', a fraction). Pending writes go in the same
// way.
TEST_P(RecordStoreTest, TheStoredStartNeverGoesBack) {
  const TDateTime T0 = At(2024, 4, 30, 23, 59, 59);
  const struct {
    const char* stored;  // SQL value of the room's row; nullptr: no row
    TDateTime update;
    TDateTime expected;
  } cases[] = {
      {nullptr, T1, T1},
      {"'2024-05-02 08:05:30'", T1, T2},
      {"'2024-05-02 08:05:30'", T2, T2},
      {"'2024-05-01 13:50:00'", T2, T2},
      {"'2024-05-02 08:05:30'", 0, T2},
      {"'2024-05-02T08:00:00'", T2, T2},
      {"'2024-05-02T08:05:29.5'", T2, T2},
      {"'2024-05-02 08:05:30.5'", T2, At(2024, 5, 2, 8, 5, 30, 500)},
      {"'2024-5-3 9:05'", T2, At(2024, 5, 3, 9, 5, 0)},
      {"NULL", T0, T0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "no row");
    Engine->Exec("delete from T_Room");
    if (c.stored) Engine->Exec(std::string("insert into T_Room values ('101', ") + c.stored + ")");
    Store->UpdateLastCheckInTime("101", c.update);
    EXPECT_EQ(Text(Store->GetLastCheckInTime("101")), Text(c.expected));
    EXPECT_THAT(Engine->Rows("select count(*) from T_Room"), ElementsAre(ElementsAre("1")));
    EXPECT_EQ(Log.Take(),
              c.stored ? std::vector<std::string>{} : std::vector<std::string>{"新建房间101"});
  }

  bool down = true;
  TDoorlockRecordManager store(
      std::make_unique<TSwitchedBackend>(Engine->Backend(), down), "", [](const std::string&) {},
      Log.File());
  store.UpdateLastCheckInTime("101", T2);
  store.UpdateLastCheckInTime("101", T1);
  EXPECT_EQ(Text(store.GetLastCheckInTime("101")), Text(T2));
  down = false;
  EXPECT_EQ(store.PendingWrites(), 2u);
  EXPECT_EQ(Text(store.GetLastCheckInTime("101")), Text(T2));
  EXPECT_EQ(store.PendingWrites(), 0u);
  Log.Take();
}

// Card numbers up to 2^64-1 are kept as their decimal text.
TEST_P(RecordStoreTest, HistoryRowsKeepEverySixtyFourBitCardNumber) {
  const std::vector<std::string> numbers = {"0", "9223372036854775807", "9223372036854775808",
                                            "18446744073709551615"};
  for (const std::string& number : numbers)
    Store->AddIssueCardRecord({"R", number, "101", 1, T1, T1, T2, false, "", T2, 1});
  EXPECT_THAT(Log.Take(), IsEmpty());
  std::vector<std::string> stored;
  for (const TRow& row : Engine->Rows("select CardNo from T_IssueCardRecord order by Id"))
    stored.push_back(row.at(0).value_or("NULL"));
  EXPECT_EQ(stored, numbers);
}

TEST_P(RecordStoreTest, AFailedInsertIsLoggedAndReported) {
  ASSERT_TRUE(Store->InsertRoom("101", T1));
  EXPECT_THAT(Log.Take(), ElementsAre("新建房间101"));

  // RoomNo is the key of T_Room.
  EXPECT_FALSE(Store->InsertRoom("101", T2));
  ExpectOneErrorLine("duplicate room");
  EXPECT_EQ(Text(Store->GetLastCheckInTime("101")), Text(T1));

  Engine->Exec(Engine->RefuseNewRoomsSql());
  EXPECT_FALSE(Store->InsertRoom("102", T1));
  EXPECT_THAT(Log.Take(), ElementsAre(HasSubstr("no new rooms")));

  // The update changes no row, so the room is inserted, and that fails.
  Store->UpdateLastCheckInTime("103", T1);
  EXPECT_THAT(Log.Take(), ElementsAre(HasSubstr("no new rooms"), "创建房间失败"));
  EXPECT_EQ(Store->GetLastCheckInTime("103"), 0);
}

TEST_P(RecordStoreTest, EveryOperationOnMissingTablesLogsItsOwnError) {
  Engine->Exec("drop table T_Room");
  Engine->Exec("drop table T_IssueCardRecord");

  EXPECT_EQ(Store->GetLastCheckInTime("101"), 0);
  ExpectOneErrorLine("lookup");
  // A failed update is not followed by an insert.
  Store->UpdateLastCheckInTime("101", T1);
  ExpectOneErrorLine("update");
  EXPECT_FALSE(Store->InsertRoom("101", T1));
  ExpectOneErrorLine("insert");
  Store->AddIssueCardRecord({"R1", "0", "101", 1, T1, T1, T2, false, "", T1, 1});
  ExpectOneErrorLine("history");
}

TEST_P(RecordStoreTest, AnUnreachableDatabaseFailsEachOperationWithItsOwnError) {
  TDoorlockRecordManager store(Engine->UnreachableBackend(), "", {}, Log.File());
  EXPECT_FALSE(store.Connect());
  ExpectOneErrorLine("connect");
  EXPECT_EQ(store.GetLastCheckInTime("101"), 0);
  ExpectOneErrorLine("lookup");
  store.UpdateLastCheckInTime("101", T1);
  ExpectOneErrorLine("update");
  EXPECT_FALSE(store.InsertRoom("101", T1));
  ExpectOneErrorLine("insert");
  store.AddIssueCardRecord({"R1", "0", "101", 1, T1, T1, T2, false, "", T1, 1});
  ExpectOneErrorLine("history");
}

// A store deleted or replaced while the program runs: the operations go to whatever store is
// there now, and what the removed store could not take goes to the one that is back.
TEST_P(RecordStoreTest, AStoreReplacedOrRemovedWhileConnectedIsUsedAsItIsNow) {
  ASSERT_TRUE(Store->InsertRoom("101", T1));
  EXPECT_THAT(Log.Take(), ElementsAre("新建房间101"));

  Engine->RestoreStore();
  EXPECT_EQ(Store->GetLastCheckInTime("101"), 0);
  Store->UpdateLastCheckInTime("102", T1);
  EXPECT_THAT(Log.Take(), ElementsAre("新建房间102"));

  Engine->DropStore();
  Store->UpdateLastCheckInTime("103", T1);
  ExpectOneErrorLine("update of a removed store");

  Engine->RestoreStore();
  Store->UpdateLastCheckInTime("104", T2);
  Store->AddIssueCardRecord({"R1", "0", "104", 1, T2, T1, T2, false, "", T2, 1});
  EXPECT_THAT(Log.Take(), ElementsAre("新建房间103", "新建房间104"));
  EXPECT_EQ(Text(Store->GetLastCheckInTime("104")), Text(T2));
  EXPECT_THAT(Engine->Rows("select RoomNo from T_Room order by RoomNo"),
              ElementsAre(ElementsAre("103"), ElementsAre("104")));
  EXPECT_THAT(Engine->Rows("select RoomNo from T_IssueCardRecord"),
              ElementsAre(ElementsAre("104")));
}

// While the store fails, its writes wait in order; a lookup tells a failure from a room
// without a row and sees the waiting start times; the first operation after the store is back
// writes them all. The failure and the return are told once each.
TEST_P(RecordStoreTest, WritesTheStoreCannotTakeWaitAndGoInOrder) {
  std::vector<std::string> notices;
  TDoorlockRecordManager store(
      Engine->Backend(), "", [&](const std::string& line) { notices.push_back(line); }, Log.File());
  ASSERT_TRUE(store.Connect());
  EXPECT_EQ(store.FindLastCheckInTime("101"), std::optional<TDateTime>(0));

  Engine->DropStore();
  store.UpdateLastCheckInTime("101", T1);
  store.AddIssueCardRecord({"R1", "5", "101", 1, T1, T1, T2, false, "A", T1, 1});
  EXPECT_FALSE(store.InsertRoom("102", T1));
  store.UpdateLastCheckInTime("101", T2);
  EXPECT_EQ(store.PendingWrites(), 4u);
  EXPECT_THAT(Log.Take(), SizeIs(4)) << "one error line for each operation";
  ASSERT_TRUE(store.FindLastCheckInTime("101"));
  EXPECT_EQ(Text(*store.FindLastCheckInTime("101")), Text(T2));
  EXPECT_EQ(Text(store.GetLastCheckInTime("102")), Text(T1));
  EXPECT_EQ(store.FindLastCheckInTime("103"), std::nullopt);
  EXPECT_EQ(store.GetLastCheckInTime("103"), 0);
  ASSERT_THAT(notices, SizeIs(1));
  EXPECT_THAT(notices[0], HasSubstr("record store failing"));
  Log.Take();

  Engine->RestoreStore();
  EXPECT_EQ(store.FindLastCheckInTime("103"), std::optional<TDateTime>(0));
  EXPECT_THAT(Log.Take(), ElementsAre("新建房间101", "新建房间102"));
  EXPECT_EQ(store.PendingWrites(), 0u);
  EXPECT_THAT(Engine->Rows("select RoomNo, LastCheckInTime from T_Room order by RoomNo"),
              ElementsAre(ElementsAre("101", "2024-05-02 08:05:30"),
                          ElementsAre("102", "2024-05-01 13:50:00")));
  EXPECT_THAT(Engine->Rows("select RegisterId, CardNo, GuestName from T_IssueCardRecord"),
              ElementsAre(ElementsAre("R1", "5", "A")));
  ASSERT_THAT(notices, SizeIs(2));
  EXPECT_THAT(notices[1], testing::StartsWith("record store working again"));
}

// The journal keeps the pending writes over a restart of the program: the next run's lookups
// see them and its first connection writes them; a line cut short by a crash is skipped.
TEST_P(RecordStoreTest, PendingWritesOutliveARestartInTheJournal) {
  TempDir dir;
  const std::string journal = dir.dir() + "Client.pending";
  auto quiet = [](const std::string&) {};
  const std::string guest = "张三\tO'Neil\n";
  {
    TDoorlockRecordManager store(Engine->Backend(), journal, quiet, Log.File());
    ASSERT_TRUE(store.Connect());
    Engine->DropStore();
    store.UpdateLastCheckInTime("101", T1);
    store.AddIssueCardRecord({"R1", "5", "101", 1, T1, 0, T2, true, guest + "\t\r\n", T2, 1});
  }
  ASSERT_TRUE(std::filesystem::exists(journal));
  std::string text = ReadFile(journal);
  WriteFile(journal, text + text.substr(0, text.find('\n') / 2));
  Log.Take();

  TDoorlockRecordManager store(Engine->Backend(), journal, quiet, Log.File());
  EXPECT_EQ(Text(store.GetLastCheckInTime("101")), Text(T1));
  EXPECT_EQ(store.PendingWrites(), 2u);
  EXPECT_THAT(Log.Take(), testing::Contains(HasSubstr("damaged")));

  Engine->RestoreStore();
  ASSERT_TRUE(store.Connect());
  EXPECT_THAT(Log.Take(), ElementsAre("新建房间101"));
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_THAT(Engine->Rows("select RoomNo, LastCheckInTime from T_Room"),
              ElementsAre(ElementsAre("101", "2024-05-01 13:50:00")));
  EXPECT_THAT(Engine->Rows("select CardNo, CheckInTime, IsCopy, GuestName, OpratingTime "
                           "from T_IssueCardRecord"),
              ElementsAre(ElementsAre("5", std::nullopt, Engine->TrueText(), guest + "\t\r\n",
                                      "2024-05-02 08:05:30")));
}

TEST_P(RecordStoreTest, TimesComeBackAsPreciseAsTheEngineKeepsThem) {
  const TDateTime t = At(2024, 5, 1, 13, 50, 7, 999);
  const bool ms = Engine->KeepsMilliseconds();
  Store->UpdateLastCheckInTime("101", t);
  Store->AddIssueCardRecord({"R1", "0", "101", 1, t, t, t, false, "", t, 1});
  EXPECT_THAT(Log.Take(), ElementsAre("新建房间101"));
  EXPECT_EQ(Text(Store->GetLastCheckInTime("101")),
            ms ? "2024-05-01 13:50:07.999" : "2024-05-01 13:50:07.000");
  const std::string stored = ms ? "2024-05-01 13:50:07.999" : "2024-05-01 13:50:07";
  EXPECT_THAT(Engine->Rows("select LastCheckInTime, CheckInTime, CheckOutTime, OpratingTime "
                           "from T_IssueCardRecord"),
              ElementsAre(ElementsAre(stored, stored, stored, stored)));
}

TEST_P(RecordStoreTest, RoomKeysWithQuotesAreStoredLikeAnyOther) {
  const std::vector<std::string> keys = {"10'1", "x\"y", "1'; drop table T_Room; --", "大堂'01",
                                         "00\\01"};
  for (size_t i = 0; i < keys.size(); ++i) {
    Store->UpdateLastCheckInTime(keys[i], At(2024, 5, 1, 10, static_cast<int>(i), 0));
    EXPECT_THAT(Log.Take(), ElementsAre("新建房间" + keys[i]));
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(Text(Store->GetLastCheckInTime(keys[i])),
              Text(At(2024, 5, 1, 10, static_cast<int>(i), 0)))
        << keys[i];
  }
  EXPECT_THAT(Engine->Rows("select count(*) from T_Room"), ElementsAre(ElementsAre("5")));
}

TEST_P(RecordStoreTest, HistoryRowsKeepEveryColumn) {
  Store->AddIssueCardRecord({"R-01", "0", "000101", 1, T1, At(2024, 5, 1, 14, 0, 0),
                             At(2024, 5, 3, 12, 30, 0), true, "张三 O'Neil",
                             At(2024, 5, 1, 13, 59, 59, 400), 1});
  Store->AddIssueCardRecord(
      {"R-02", "9223372036854775807", "000102", 1, T2, 0, 0, false, "", T2, 1});
  EXPECT_THAT(Log.Take(), IsEmpty());

  EXPECT_THAT(
      Engine->Rows("select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
                   "CheckOutTime, IsCopy, GuestName, OpratingTime from T_IssueCardRecord "
                   "order by Id"),
      ElementsAre(
          ElementsAre("R-01", "0", "000101", "1", "2024-05-01 13:50:00", "2024-05-01 14:00:00",
                      "2024-05-03 12:30:00", Engine->TrueText(), "张三 O'Neil",
                      testing::Optional(testing::StartsWith("2024-05-01 13:59:59"))),
          ElementsAre("R-02", "9223372036854775807", "000102", "1", "2024-05-02 08:05:30",
                      std::nullopt, std::nullopt,
                      testing::Optional(testing::Ne(Engine->TrueText())), "",
                      "2024-05-02 08:05:30")));
}

// Each history row names its encoder; the first encoder's is the default.
TEST_P(RecordStoreTest, HistoryRowsSayWhichEncoderWroteTheCard) {
  Store->AddIssueCardRecord({"R-1", "5", "101", 1, T1, T1, T2, false, "", T1, 1});
  Store->AddIssueCardRecord({"R-2", "6", "101", 1, T1, T1, T2, true, "", T2, 3});
  EXPECT_THAT(Log.Take(), IsEmpty());
  EXPECT_THAT(Engine->Rows("select RegisterId, EncoderNo from T_IssueCardRecord order by Id"),
              ElementsAre(ElementsAre("R-1", "1"), ElementsAre("R-2", "3")));
}

// A store and a journal that an earlier version left: the history table gets its column at
// connect (logged once), every row stays, the old rows and the journal's row as the first
// encoder's.
TEST_P(RecordStoreTest, AStoreAndAJournalOfAnEarlierVersionAreTakenUp) {
  Engine->Exec("alter table T_IssueCardRecord drop column EncoderNo");
  Engine->Exec(
      "insert into T_Room(RoomNo, LastCheckInTime) values ('000101', '2024-05-01 13:50:00');"
      "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, "
      "IsCopy, GuestName) values ('R-old', '42', '000101', 1, '2024-05-01 13:50:00', "
      "false, '王五')");
  TempDir dir;
  const std::string journal = dir.dir() + "Client.pending";
  // One history row as the earlier version wrote it.
  WriteFile(journal,
            "600ad761\thistory\tR-7\t123\t000101\t1\t2024-05-01 13:50:00.000\t\t2024-05-03 "
            "12:00:00.000\t0\t李四\t2024-05-01 13:50:01.000\n");
  auto quiet = [](const std::string&) {};
  {
    TDoorlockRecordManager store(Engine->Backend(), journal, quiet, Log.File());
    ASSERT_TRUE(store.Connect());
    EXPECT_THAT(Log.Take(), ElementsAre(EncoderColumnAddedNote));
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(Text(store.GetLastCheckInTime("000101")), Text(T1));
    store.AddIssueCardRecord({"R-new", "43", "000101", 1, T1, T1, T2, true, "", T2, 2});
  }
  TDoorlockRecordManager again(Engine->Backend(), journal, quiet, Log.File());
  ASSERT_TRUE(again.Connect());
  EXPECT_THAT(Log.Take(), IsEmpty());
  EXPECT_THAT(
      Engine->Rows("select RegisterId, CardNo, GuestName, EncoderNo from T_IssueCardRecord "
                   "order by Id"),
      ElementsAre(ElementsAre("R-old", "42", "王五", "1"), ElementsAre("R-7", "123", "李四", "1"),
                  ElementsAre("R-new", "43", "", "2")));
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordStoreTest, testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return info.param; });

// Two encoders on one store, each from its own worker thread: a new card or a copy in turn,
// on the same rooms. An update and the insert of its room are one operation, so each room is
// made once and nothing fails; every copy carries a start time that a new card of its room
// wrote, at either encoder.
class RecordStoreThreadsTest : public RecordStoreTest {};

TEST_P(RecordStoreThreadsTest, TwoEncodersShareTheStoreOneOperationAtATime) {
  constexpr int Cards = 60;
  const std::vector<std::string> rooms = {"101", "102", "103", "104"};
  auto encoder = [&](int encoderNo) {
    for (int i = 0; i < Cards; ++i) {
      const std::string& room = rooms[(i / 2) % rooms.size()];
      const bool copy = i % 2 == 1;
      TDateTime start = At(2024, 5, encoderNo, 10, 0, 0) + i / 86400.0;
      if (copy) {
        start = Store->GetLastCheckInTime(room);
      } else {
        Store->UpdateLastCheckInTime(room, start);
      }
      Store->AddIssueCardRecord({"E" + std::to_string(encoderNo) + "-" + std::to_string(i), "1",
                                 room, 1, start, start, start + 1, copy, "", start, encoderNo});
    }
  };
  std::thread first(encoder, 1);
  std::thread second(encoder, 2);
  first.join();
  second.join();

  EXPECT_THAT(Log.Take(), testing::UnorderedElementsAre("新建房间101", "新建房间102", "新建房间103",
                                                        "新建房间104"));
  EXPECT_EQ(Store->PendingWrites(), 0u);
  EXPECT_THAT(Engine->Rows("select EncoderNo, count(*) from T_IssueCardRecord "
                           "group by EncoderNo order by EncoderNo"),
              ElementsAre(ElementsAre("1", "60"), ElementsAre("2", "60")));
  EXPECT_THAT(Engine->Rows("select count(*) from T_IssueCardRecord c where c.IsCopy = true and "
                           "not exists (select 1 from T_IssueCardRecord n where n.IsCopy = false "
                           "and n.RoomNo = c.RoomNo and n.LastCheckInTime = c.LastCheckInTime)"),
              ElementsAre(ElementsAre("0")));
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordStoreThreadsTest, testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return info.param; });

// A desk's login may write rows but not change the tables: an earlier store stays as it is,
// the history rows go without the column, and the log says once what the administrator runs.
// Once the administrator has run it, the next connection writes the column.
TEST(PostgresRecordStoreUpgradeTest, ALoginThatMayNotAddTheColumnWritesRowsWithoutIt) {
  TLogCapture log;
  auto engine = MakeEngine("PostgreSQL");
  if (!engine) GTEST_SKIP() << "DOORLOCK_TEST_PG is not set: no PostgreSQL server to test";
  engine->Exec("alter table T_IssueCardRecord drop column EncoderNo");
  TDoorlockRecordManager store(engine->DeskBackend(), "", {}, log.File());
  ASSERT_TRUE(store.Connect());
  EXPECT_THAT(log.Take(), ElementsAre(HasSubstr(EncoderColumnSql)));
  store.AddIssueCardRecord({"R-1", "5", "101", 1, T1, T1, T2, false, "", T1, 2});
  ASSERT_TRUE(store.Connect());
  store.AddIssueCardRecord({"R-2", "6", "101", 1, T1, T1, T2, false, "", T1, 2});
  EXPECT_THAT(log.Take(), IsEmpty());
  EXPECT_EQ(store.PendingWrites(), 0u);

  engine->Exec(EncoderColumnSql);
  ASSERT_TRUE(store.Connect());
  store.AddIssueCardRecord({"R-3", "7", "101", 1, T1, T1, T2, false, "", T1, 2});
  EXPECT_THAT(log.Take(), IsEmpty());
  EXPECT_THAT(
      engine->Rows("select RegisterId, EncoderNo from T_IssueCardRecord order by Id"),
      ElementsAre(ElementsAre("R-1", "1"), ElementsAre("R-2", "1"), ElementsAre("R-3", "2")));
}

// How the SQLite store reads the forms a date-time can take in the file.
TEST(SqliteRecordStoreTest, ReadsTheStoredFormsOfADateTime) {
  struct Case {
    const char* stored;    // SQL expression
    const char* expected;  // Text() of the value read, or "" for 0
    bool logged;           // an error is logged
  };
  const Case cases[] = {
      {"'2024-05-01 13:50:00'", "2024-05-01 13:50:00.000", false},
      {"'2024-05-01 13:50:00.25'", "2024-05-01 13:50:00.250", false},
      {"'2024-05-01 13:50:00.123456'", "2024-05-01 13:50:00.123", false},
      {"'2024-05-01T13:50:00'", "2024-05-01 13:50:00.000", false},
      {"'2024-5-1 9:05'", "2024-05-01 09:05:00.000", false},
      {"'2024-05-01'", "2024-05-01 00:00:00.000", false},
      {"julianday('2024-05-01 13:50:00')", "", true},
      {"''", "", false},
      {"'2024-02-30 10:00:00'", "", true},
      {"'tomorrow'", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TLogCapture log;
    auto engine = MakeEngine("SQLite");
    engine->Exec(std::string("insert into T_Room values ('101', ") + c.stored + ")");
    TDoorlockRecordManager store(engine->Backend(), "", {}, log.File());
    ASSERT_TRUE(store.Connect());
    const TDateTime value = store.GetLastCheckInTime("101");
    EXPECT_EQ(value == 0 ? "" : Text(value), c.expected);
    EXPECT_THAT(log.Take(), SizeIs(c.logged ? 1 : 0));
  }
}

TEST(SqliteRecordStoreTest, WritesTextTimesAndNumbersAsTheSchemaSays) {
  TLogCapture log;
  auto engine = MakeEngine("SQLite");
  TDoorlockRecordManager store(engine->Backend(), "", {}, log.File());
  ASSERT_TRUE(store.Connect());
  store.UpdateLastCheckInTime("101", At(2024, 5, 1, 13, 50, 0, 999));
  store.AddIssueCardRecord({"R", "0", "101", 1, T1, T1, T2, true, "", T2, 1});
  EXPECT_THAT(engine->Rows("select typeof(LastCheckInTime), LastCheckInTime from T_Room"),
              ElementsAre(ElementsAre("text", "2024-05-01 13:50:00")));
  EXPECT_THAT(engine->Rows("select typeof(CardNo), typeof(CardType), typeof(IsCopy), IsCopy "
                           "from T_IssueCardRecord"),
              ElementsAre(ElementsAre("text", "integer", "integer", "1")));
}

TEST(SqliteRecordStoreTest, AMissingOrForeignFileIsNeverCreatedOrUsed) {
  TLogCapture log;
  TempDir dir;
  const std::string file = dir.dir() + "Client.db";
  {
    TDoorlockRecordManager store(std::make_unique<TSqliteRecordStore>(file), "", {}, log.File());
    EXPECT_FALSE(store.Connect());
    EXPECT_THAT(log.Take(), ElementsAre(HasSubstr(file)));
    EXPECT_FALSE(store.InsertRoom("101", T1));
    EXPECT_THAT(log.Take(), SizeIs(1));
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  WriteFile(file, std::string(2048, 'x'));
  TDoorlockRecordManager store(std::make_unique<TSqliteRecordStore>(file), "", {}, log.File());
  EXPECT_FALSE(store.Connect());
  EXPECT_THAT(log.Take(), ElementsAre(HasSubstr("not a database")));
  EXPECT_EQ(ReadFile(file), std::string(2048, 'x'));
}

TEST(SqliteSchemaTest, CreatesOnlyANewCompleteFile) {
  TempDir dir;
  const std::string file = dir.dir() + "Client.db";
  WriteFile(file, "kept");
  EXPECT_THROW(CreateSqliteDatabase(file, SchemaText("sqlite.sql")), EDatabaseError);
  EXPECT_EQ(ReadFile(file), "kept");

  const std::string other = dir.dir() + "Other.db";
  EXPECT_THROW(CreateSqliteDatabase(other, "create table A(x); create tabel B(y);"),
               EDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_FALSE(std::filesystem::exists(other + ".new"));
}

// The settings choose the engine: [Database] Connection= in Option.ini.
TEST(DoorlockRecordManagerTest, CreateChoosesTheEngineFromTheSettings) {
  const int port = testsupport::FreePort();
  const std::string pg = "host=127.0.0.1 port=" + std::to_string(port) + " dbname=doorlock";
  struct Case {
    const char* name;
    std::string ini;  // empty: no Option.ini
    bool postgres;
  };
  const Case cases[] = {
      {"no settings file", "", false},
      {"no Database section", "[SysOption]\r\nWriteLog=1\r\n", false},
      {"empty connection", "[Database]\r\nConnection=\r\n", false},
      {"connection string", "[Database]\r\nConnection=" + pg + "\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLogCapture log;
    TempDir dir;
    CreateSqliteDatabase(dir.dir() + "Client.db", SchemaText("sqlite.sql"));
    if (!c.ini.empty()) WriteFile(dir.path() / "Option.ini", c.ini);
    auto store = TDoorlockRecordManager::Create(dir.dir(), dir.dir() + "Option.ini", log.File());
    ASSERT_TRUE(store);
    // Nobody listens on the PostgreSQL port, so only the SQLite file can be reached.
    EXPECT_EQ(store->Connect(), !c.postgres);
    if (c.postgres) {
      EXPECT_THAT(log.Take(), ElementsAre(HasSubstr(std::to_string(port))));
    } else {
      EXPECT_TRUE(store->InsertRoom("101", T1));
      EXPECT_THAT(log.Take(), ElementsAre("新建房间101"));
    }
  }
}

}  // namespace
