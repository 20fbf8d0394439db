// The card issue rules: stay times and delays, new and copy cards with the per-room start time,
// the keep-open flag, and the issue history, with the record store in a SQLite file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "DoorlockXmlTestSupport.h"
#include "RecordStoreTestSupport.h"
#include "SqliteRows.h"
#include "kinds/door/store/SqliteRecordStore.h"
#include "kinds/door/store/SqliteSchema.h"

namespace {

using namespace handlertest;
using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::TRow;

TDateTime At(int year, int month, int day, int hour, int minute, int second = 0) {
  return EncodeDateTime({year, month, day, hour, minute, second});
}

// A handler over a fresh Client.db made from the schema of db/, read back with SQLite itself.
class HandlerIssueTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    CreateSqliteDatabase(DbFile, storetest::SchemaText("sqlite.sql"));
    Store =
        std::make_unique<TDoorlockRecordManager>(std::make_unique<TSqliteRecordStore>(DbFile), "",
                                                 TDoorlockRecordManager::TNoticeSink{}, &Log);
    ASSERT_TRUE(Store->Connect());
    DoorlockRecordManager = Store.get();
    Settings.DelayMinutes = 10;
  }

  // Every row of a query on the database file, values as text (nullopt for NULL).
  std::vector<TRow> Rows(const std::string& sql) const {
    return testsupport::SqliteRows(DbFile, sql);
  }
  // Runs a statement on the database file.
  void Exec(const std::string& sql) const { testsupport::SqliteExec(DbFile, sql); }
  std::vector<TRow> Rooms() const { return Rows("select RoomNo, LastCheckInTime from T_Room"); }
  std::vector<TRow> History() const {
    return Rows(
        "select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
        "CheckOutTime, IsCopy, GuestName, OpratingTime from T_IssueCardRecord order by Id");
  }

  // An issue request for room 01-02-03 with the stay of IssueFields, as a copy card or not.
  void Issue(bool copy, std::optional<std::string> keepOpen = std::nullopt) {
    std::vector<std::string> fields = IssueFields();
    fields[10] = copy ? "1" : "0";
    if (keepOpen) fields.push_back(*keepOpen);
    Handle(IssueRequest(fields));
  }

  // Puts a start time for room 010203 into the store.
  void StoreRoomTime(TDateTime time) { ASSERT_TRUE(Store->InsertRoom("010203", time)); }

  std::string DbFile = Dir.dir() + "Client.db";
  std::unique_ptr<TDoorlockRecordManager> Store;
};

TEST_F(HandlerIssueTest, WithoutTheStoreTheCardRunsFromTheShiftedCheckInToTheShiftedCheckOut) {
  struct Case {
    int delay, delay2;
    bool copy;
    std::string start, end;
  };
  const Case cases[] = {
      {10, 0, false, "2008-05-01 13:50:00", "2008-05-03 12:00:00"},
      {0, 30, false, "2008-05-01 14:00:00", "2008-05-03 12:30:00"},
      {-15, -30, false, "2008-05-01 14:15:00", "2008-05-03 11:30:00"},
      {900, 720, false, "2008-04-30 23:00:00", "2008-05-04 00:00:00"},
      // The stored room time is not consulted for a copy card either.
      {10, 30, true, "2008-05-01 13:50:00", "2008-05-03 12:30:00"},
  };
  StoreRoomTime(At(2024, 6, 1, 8, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delay << " " << c.delay2 << " copy " << c.copy);
    Settings.DelayMinutes = c.delay;
    Settings.DelayMinutes2 = c.delay2;
    Driver.issues.clear();
    Issue(c.copy);
    ASSERT_EQ(Driver.issues.size(), 1u);
    const TEncoderCard& call = Driver.issues[0];
    EXPECT_EQ(call.Stay.RegisterId, "R001");
    EXPECT_EQ(call.Stay.BuildingCode, "01");
    EXPECT_EQ(call.Stay.FloorCode, "02");
    EXPECT_EQ(call.Stay.RoomCode, "03");
    EXPECT_EQ(call.Stay.GuestName, "张三");
    EXPECT_EQ(Text(call.StartTime), c.start);
    EXPECT_EQ(Text(call.EndTime), c.end);
    EXPECT_EQ(call.IsCopy, c.copy);
  }
  EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("010203", "2024-06-01 08:00:00")));
  EXPECT_THAT(History(), IsEmpty());
}

TEST_F(HandlerIssueTest, ANewCardStartsNowLessTheDelayAndIsStoredOnlyWhenIssued) {
  Settings.UseNativeDoorlockDb = true;
  for (const bool earlierTime : {false, true}) {
    for (const bool issued : {false, true}) {
      SCOPED_TRACE(testing::Message() << "earlier time " << earlierTime << ", issued " << issued);
      Exec("delete from T_Room");
      if (earlierTime) StoreRoomTime(At(2024, 6, 1, 8, 0));
      Driver.issues.clear();
      Driver.result = issued;
      Issue(false);
      ASSERT_EQ(Driver.issues.size(), 1u);
      // The request's check-in does not enter the card.
      EXPECT_EQ(Text(Driver.issues[0].StartTime), "2024-06-15 09:20:00");
      EXPECT_EQ(Text(Driver.issues[0].EndTime), "2008-05-03 12:00:00");
      if (issued)
        EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("010203", "2024-06-15 09:20:00")));
      else if (earlierTime)
        EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("010203", "2024-06-01 08:00:00")));
      else
        EXPECT_THAT(Rooms(), IsEmpty());
    }
  }
}

TEST_F(HandlerIssueTest, ACopyCardStartsAtTheStoredTimeAndLeavesItAlone) {
  Settings.UseNativeDoorlockDb = true;
  StoreRoomTime(At(2024, 6, 1, 8, 0, 15));
  for (const bool issued : {false, true}) {
    SCOPED_TRACE(issued);
    Driver.issues.clear();
    Driver.result = issued;
    Issue(true);
    ASSERT_EQ(Driver.issues.size(), 1u);
    EXPECT_EQ(Text(Driver.issues[0].StartTime), "2024-06-01 08:00:15");
    EXPECT_TRUE(Driver.issues[0].IsCopy);
    EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("010203", "2024-06-01 08:00:15")));
  }
}

TEST_F(HandlerIssueTest, ACopyCardForARoomWithoutTimeStoresNowLessTheDelayBeforeIssuing) {
  Settings.UseNativeDoorlockDb = true;
  for (const bool issued : {false, true}) {
    SCOPED_TRACE(issued);
    Exec("delete from T_Room");
    std::filesystem::remove(Log.FileName());
    std::vector<TRow> roomsDuringIssue;
    Driver.duringIssue = [&] { roomsDuringIssue = Rooms(); };
    Driver.issues.clear();
    Driver.result = issued;
    Issue(true);
    ASSERT_EQ(Driver.issues.size(), 1u);
    EXPECT_EQ(Text(Driver.issues[0].StartTime), "2024-06-15 09:20:00");
    EXPECT_THAT(roomsDuringIssue, ElementsAre(ElementsAre("010203", "2024-06-15 09:20:00")));
    EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("010203", "2024-06-15 09:20:00")));
    const std::vector<std::string> log = Entries();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[2], "新建房间010203");
    EXPECT_EQ(log[3], "驱动:IssueCard");
  }
}

// While another encoder writes a card for the room (its turn taken here), a card for the room
// waits, at most QueueTimeout seconds: then it is answered as failed without the driver, its
// history row without a start. A card for another room does not wait.
TEST_F(HandlerIssueTest, ACardWaitsForItsRoomWhileAnotherEncoderWritesOneAtMostQueueTimeout) {
  Settings.UseNativeDoorlockDb = true;
  Settings.SaveDoorlockRecord = true;
  Settings.QueueTimeout = 1;
  StoreRoomTime(At(2024, 6, 1, 8, 0));
  TRoomTurns::TTurn other = Store->RoomTurns().TryTake("010203");
  ASSERT_TRUE(other.Held());
  std::vector<std::string> otherRoom = IssueFields();
  otherRoom[4] = "04";
  Handle(IssueRequest(otherRoom));
  Issue(true);
  other.Release();
  Issue(true);

  ASSERT_EQ(Driver.issues.size(), 2u);
  EXPECT_EQ(Driver.issues[0].Stay.RoomCode, "04");
  EXPECT_EQ(Text(Driver.issues[1].StartTime), "2024-06-01 08:00:00");
  EXPECT_THAT(Connection.writes, ElementsAre(testing::HasSubstr("<ResultCode>200</ResultCode>"),
                                             testing::HasSubstr("<ResultCode>500</ResultCode>"),
                                             testing::HasSubstr("<ResultCode>200</ResultCode>")));
  std::vector<std::string> roomLines;
  for (const std::string& line : Entries())
    if (line.starts_with("房间010203")) roomLines.push_back(line);
  EXPECT_THAT(roomLines, ElementsAre("房间010203正在其他编码器发卡，等待其完成",
                                     "房间010203等待其他编码器发卡超过1秒，不再执行，答复失败"));
  EXPECT_THAT(
      Rows("select RoomNo, LastCheckInTime from T_IssueCardRecord order by Id"),
      ElementsAre(ElementsAre("010204", "2024-06-15 09:20:00"), ElementsAre("010203", std::nullopt),
                  ElementsAre("010203", "2024-06-01 08:00:00")));
}

TEST_F(HandlerIssueTest, ACopyCardNeverWritesTheStoredTimeEvenWhenItsInsertFails) {
  // A room row without time: the copy card starts now less the delay, the insert fails on the
  // existing row, and the issued copy card leaves the row as it was.
  Settings.UseNativeDoorlockDb = true;
  Exec("insert into T_Room(RoomNo, LastCheckInTime) values ('010203', NULL)");
  Issue(true);
  ASSERT_EQ(Driver.issues.size(), 1u);
  EXPECT_EQ(Text(Driver.issues[0].StartTime), "2024-06-15 09:20:00");
  EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("010203", std::nullopt)));
}

TEST_F(HandlerIssueTest, EveryIssueThatGetsAnAnswerFromTheDriverLeavesAHistoryRow) {
  Settings.SaveDoorlockRecord = true;
  Settings.DelayMinutes2 = 30;
  // The row's operating time is the moment the row is written, after the encoder's work.
  Driver.duringIssue = [this] { Now = IncMinute(Now, 5); };
  struct Case {
    bool useStore, copy, issued;
    std::optional<uint64_t> cardNo;
    TRow row;
  };
  const Case cases[] = {
      {true,
       false,
       true,
       UINT64_MAX,
       {"R001", "18446744073709551615", "010203", "1", "2024-06-15 09:20:00", "2008-05-01 13:50:00",
        "2008-05-03 12:30:00", "0", "张三", "2024-06-15 09:35:00"}},
      {true,
       false,
       false,
       std::nullopt,
       {"R001", "0", "010203", "1", "2024-06-15 09:20:00", "2008-05-01 13:50:00",
        "2008-05-03 12:30:00", "0", "张三", "2024-06-15 09:35:00"}},
      // The copy card starts at the time the new card above stored.
      {true,
       true,
       true,
       9223372036854775807,
       {"R001", "9223372036854775807", "010203", "1", "2024-06-15 09:20:00", "2008-05-01 13:50:00",
        "2008-05-03 12:30:00", "1", "张三", "2024-06-15 09:35:00"}},
      // Without the store the row still carries the room key, and the card's start time is the
      // shifted check-in.
      {false,
       true,
       false,
       std::nullopt,
       {"R001", "0", "010203", "1", "2008-05-01 13:50:00", "2008-05-01 13:50:00",
        "2008-05-03 12:30:00", "1", "张三", "2024-06-15 09:35:00"}},
  };
  std::vector<TRow> expected;
  for (const Case& c : cases) {
    Now = At(2024, 6, 15, 9, 30);
    Settings.UseNativeDoorlockDb = c.useStore;
    Driver.result = c.issued;
    Driver.cardNo = c.cardNo;
    Issue(c.copy);
    expected.push_back(c.row);
  }
  EXPECT_EQ(History(), expected);
}

TEST_F(HandlerIssueTest, ADriverErrorStoresNothingAfterTheDriverCall) {
  Settings.UseNativeDoorlockDb = true;
  Settings.SaveDoorlockRecord = true;
  Driver.raise = true;
  EXPECT_ANY_THROW(Issue(false));
  EXPECT_THAT(Rooms(), IsEmpty());
  // A copy card's room is stored before the driver is called, and stays.
  EXPECT_ANY_THROW(Issue(true));
  EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("010203", "2024-06-15 09:20:00")));
  EXPECT_THAT(History(), IsEmpty());
}

// Which texts are true is the request document's Boolean rule; the copy element is read by it.
TEST_F(HandlerIssueTest, TheCopyElementIsABooleanText) {
  struct Case {
    std::string text;
    bool copy;
  };
  const Case cases[] = {
      {"1", true}, {"tRuE", true}, {"0", false}, {"no", false}, {" true", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    std::vector<std::string> fields = IssueFields();
    fields[10] = c.text;
    Driver.issues.clear();
    Handle(IssueRequest(fields));
    ASSERT_EQ(Driver.issues.size(), 1u);
    EXPECT_EQ(Driver.issues[0].IsCopy, c.copy);
  }
}

TEST_F(HandlerIssueTest, TheKeepOpenElementSetsTheFlagOnlyWhenPresent) {
  struct Case {
    std::optional<std::string> text;
    bool before, after;
  };
  const Case cases[] = {
      {"1", false, true},         {"True", false, true},     {"0", true, false},
      {"", true, false},          {"nonsense", true, false}, {std::nullopt, false, false},
      {std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)") + (c.before ? ", set before" : ", clear before"));
    KeepConnectionOpen = c.before;
    Issue(false, c.text);
    EXPECT_EQ(KeepConnectionOpen.load(), c.after);
  }
}

TEST_F(HandlerIssueTest, AStayThatDoesNotParseStopsBeforeAnythingHappens) {
  // A copy card for a room without time, with the history on: a request that went any
  // further would leave rows behind. The keep-open element would set the flag.
  Settings.UseNativeDoorlockDb = true;
  Settings.SaveDoorlockRecord = true;
  struct Case {
    int position;
    std::string text;
  };
  const Case cases[] = {
      {6, "2008-13-01"}, {6, "08-05-01"}, {6, "2008/05/01"}, {6, "2008-02-30"}, {6, ""},
      {6, "tomorrow"},   {7, "24:00:00"}, {7, "14h00"},      {7, "14"},         {7, "2:00 PM"},
      {8, "2008-05-32"}, {9, "12:60"},    {9, "12:00:00 x"}, {9, "12:00:60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " \"" << c.text << "\"");
    std::vector<std::string> fields = IssueFields();
    fields[10] = "1";
    fields.push_back("1");
    fields[c.position] = c.text;
    EXPECT_ANY_THROW(Handle(IssueRequest(fields)));
  }
  EXPECT_THAT(Driver.issues, IsEmpty());
  EXPECT_FALSE(KeepConnectionOpen.load());
  EXPECT_THAT(Rooms(), IsEmpty());
  EXPECT_THAT(History(), IsEmpty());
}

// A card writes two-digit years: a time outside 2000 to 2099, however the delays or the stay
// put it there, ends the request before the card or the store sees it, and the log says why.
TEST_F(HandlerIssueTest, TimesACardCannotCarryEndTheRequestBeforeTheStore) {
  Settings.SaveDoorlockRecord = true;
  constexpr int kMin = -2147483647 - 1, kMax = 2147483647;
  struct Case {
    std::string name;
    int delay, delay2;
    bool native;
    std::string checkIn, checkOut;
    TDateTime now;
    std::string line;
  };
  const TDateTime now = At(2024, 6, 15, 9, 30);
  const Case cases[] = {
      {"most negative delay", kMin, 0, false, "2008-05-01", "2008-05-03", now,
       "入住时间超出卡片年份范围(2000-2099):6091-05-24 16:08:00"},
      {"largest delay", kMax, 0, false, "2008-05-01", "2008-05-03", now,
       "入住时间超出卡片年份范围(2000-2099):-2075-04-09 11:53:00"},
      {"largest end delay", 0, kMax, false, "2008-05-01", "2008-05-03", now,
       "离店时间超出卡片年份范围(2000-2099):6091-05-26 14:07:00"},
      {"check-out in 2100", 0, 0, false, "2008-05-01", "2100-01-01", now,
       "离店时间超出卡片年份范围(2000-2099):2100-01-01 12:00:00"},
      {"check-in in 1999", 0, 0, false, "1999-12-31", "2008-05-03", now,
       "入住时间超出卡片年份范围(2000-2099):1999-12-31 14:00:00"},
      {"start now less the delay in 2100", -600, 0, true, "2008-05-01", "2008-05-03",
       At(2099, 12, 31, 14, 0), "开始时间超出卡片年份范围(2000-2099):2100-01-01 00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Log.FileName());
    Settings.DelayMinutes = c.delay;
    Settings.DelayMinutes2 = c.delay2;
    Settings.UseNativeDoorlockDb = c.native;
    Now = c.now;
    for (const bool copy : {false, true}) {
      std::vector<std::string> fields = IssueFields();
      fields[6] = c.checkIn;
      fields[8] = c.checkOut;
      fields[10] = copy ? "1" : "0";
      EXPECT_ANY_THROW(Handle(IssueRequest(fields)));
      const std::vector<std::string> log = Entries();
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(), c.line);
    }
  }
  EXPECT_THAT(Driver.issues, IsEmpty());
  EXPECT_THAT(Rooms(), IsEmpty());
  EXPECT_THAT(History(), IsEmpty());

  // A stored start time that a card can't carry is refused as well, and left as it was.
  Settings.DelayMinutes = Settings.DelayMinutes2 = 0;
  Settings.UseNativeDoorlockDb = true;
  StoreRoomTime(At(1999, 12, 31, 23, 0));
  EXPECT_ANY_THROW(Issue(true));
  EXPECT_EQ(Entries().back(), "开始时间超出卡片年份范围(2000-2099):1999-12-31 23:00:00");
  EXPECT_THAT(Driver.issues, IsEmpty());
  EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("010203", "1999-12-31 23:00:00")));
  EXPECT_THAT(History(), IsEmpty());
}

TEST_F(HandlerIssueTest, StayTextsInTheProgramsFormatsWithSomeLeniency) {
  Settings.DelayMinutes = 0;
  struct Case {
    std::string date, time, expected;
  };
  const Case cases[] = {
      {"2008-05-01", "14:00:00", "2008-05-01 14:00:00"},
      {"2008-5-1", "9:05", "2008-05-01 09:05:00"},
      {" 2008-05-01 ", "\t14:00:07 ", "2008-05-01 14:00:07"},
      {"2008-05-01", "", "2008-05-01 00:00:00"},
      {"2008-02-29", "23:59:59.999", "2008-02-29 23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date + " " + c.time);
    std::vector<std::string> fields = IssueFields();
    fields[6] = c.date;
    fields[7] = c.time;
    Driver.issues.clear();
    Handle(IssueRequest(fields));
    ASSERT_EQ(Driver.issues.size(), 1u);
    EXPECT_EQ(Text(Driver.issues[0].StartTime), c.expected);
  }
}

TEST_F(HandlerIssueTest, TheRoomKeyJoinsTheCodesAsTheyAre) {
  Settings.UseNativeDoorlockDb = true;
  Settings.SaveDoorlockRecord = true;
  Driver.cardNo = 1;
  std::vector<std::string> fields = IssueFields();
  fields[2] = "00", fields[3] = "01", fields[4] = "01";
  Handle(IssueRequest(fields));
  ASSERT_EQ(Driver.issues.size(), 1u);
  EXPECT_EQ(Driver.issues[0].Stay.BuildingCode, "00");
  EXPECT_EQ(Driver.issues[0].Stay.FloorCode, "01");
  EXPECT_EQ(Driver.issues[0].Stay.RoomCode, "01");
  EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("000101", "2024-06-15 09:20:00")));
  EXPECT_THAT(Rows("select RoomNo from T_IssueCardRecord"), ElementsAre(ElementsAre("000101")));
}

TEST_F(HandlerIssueTest, ARoomKeyWithQuotesIsStoredAndFoundAgain) {
  Settings.UseNativeDoorlockDb = true;
  Settings.SaveDoorlockRecord = true;
  std::vector<std::string> fields = IssueFields();
  fields[2] = "A'", fields[3] = "&quot;2", fields[4] = "0';--";
  Handle(IssueRequest(fields));
  EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("A'\"20';--", "2024-06-15 09:20:00")));

  // The copy card, an hour later, finds the new card's time under the same key.
  Now = At(2024, 6, 15, 10, 30);
  fields[10] = "1";
  Handle(IssueRequest(fields));
  ASSERT_EQ(Driver.issues.size(), 2u);
  EXPECT_EQ(Text(Driver.issues[1].StartTime), "2024-06-15 09:20:00");
  EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("A'\"20';--", "2024-06-15 09:20:00")));
  EXPECT_THAT(Rows("select RoomNo, IsCopy from T_IssueCardRecord order by Id"),
              ElementsAre(ElementsAre("A'\"20';--", "0"), ElementsAre("A'\"20';--", "1")));
}

// A store that fails for a while: the new card's start time and the history rows of that
// time reach the store once it is back, a copy card finds the new card's start in between,
// and a copy card whose start can't be read is not written at all.
TEST_F(HandlerIssueTest, AStoreFailureNeverPutsAnotherGuestsStartOnACopyCard) {
  Settings.UseNativeDoorlockDb = true;
  Settings.SaveDoorlockRecord = true;
  Driver.cardNo = 7;
  bool down = false;
  std::vector<std::string> notices;
  Store = std::make_unique<TDoorlockRecordManager>(
      std::make_unique<storetest::TSwitchedBackend>(std::make_unique<TSqliteRecordStore>(DbFile),
                                                    down),
      "", [&](const std::string& line) { notices.push_back(line); }, &Log);
  DoorlockRecordManager = Store.get();
  const std::string ok = "<ResultCode>200</ResultCode><ResultMessage>发卡成功</ResultMessage>";
  const std::string failed = "<ResultCode>500</ResultCode><ResultMessage>发卡失败</ResultMessage>";
  auto lastAnswer = [&] { return Connection.writes.empty() ? "" : Connection.writes.back(); };

  // Guest A's card, then the store goes away and guest B checks into the room.
  Now = At(2024, 6, 15, 9, 30);
  Issue(false);
  down = true;
  Now = At(2024, 6, 16, 14, 0);
  Issue(false);
  EXPECT_THAT(lastAnswer(), testing::HasSubstr(ok));
  EXPECT_EQ(notices.size(), 1u);

  // B's companion while the store is away: the pending start of B's card.
  Now = At(2024, 6, 16, 15, 0);
  Issue(true);
  EXPECT_THAT(lastAnswer(), testing::HasSubstr(ok));
  ASSERT_EQ(Driver.issues.size(), 3u);
  EXPECT_EQ(Text(Driver.issues[2].StartTime), "2024-06-16 13:50:00");

  // A copy card for a room whose time nobody can tell: no card, a failed answer.
  std::vector<std::string> other = IssueFields();
  other[4] = "04";
  other[10] = "1";
  Handle(IssueRequest(other));
  EXPECT_THAT(lastAnswer(), testing::HasSubstr(failed));
  EXPECT_EQ(Driver.issues.size(), 3u) << "no driver call without the room's start time";
  EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("010203", "2024-06-15 09:20:00")));
  EXPECT_EQ(Store->PendingWrites(), 4u);
  EXPECT_EQ(notices.size(), 1u) << "one notice for the whole failure";

  // The store is back: the next copy card carries B's start, and nothing was lost.
  down = false;
  Now = At(2024, 6, 16, 16, 0);
  Issue(true);
  EXPECT_THAT(lastAnswer(), testing::HasSubstr(ok));
  ASSERT_EQ(Driver.issues.size(), 4u);
  EXPECT_EQ(Text(Driver.issues[3].StartTime), "2024-06-16 13:50:00");
  EXPECT_THAT(Rooms(), ElementsAre(ElementsAre("010203", "2024-06-16 13:50:00")));
  EXPECT_THAT(
      Rows("select RoomNo, CardNo, IsCopy, LastCheckInTime, OpratingTime "
           "from T_IssueCardRecord order by Id"),
      ElementsAre(ElementsAre("010203", "7", "0", "2024-06-15 09:20:00", "2024-06-15 09:30:00"),
                  ElementsAre("010203", "7", "0", "2024-06-16 13:50:00", "2024-06-16 14:00:00"),
                  ElementsAre("010203", "7", "1", "2024-06-16 13:50:00", "2024-06-16 15:00:00"),
                  ElementsAre("010204", "0", "1", std::nullopt, "2024-06-16 15:00:00"),
                  ElementsAre("010203", "7", "1", "2024-06-16 13:50:00", "2024-06-16 16:00:00")));
  EXPECT_EQ(Store->PendingWrites(), 0u);
  EXPECT_EQ(notices.size(), 2u);
}

// A store that reads but takes no writes (a read-only file): the new card's start waits for
// the store, and a copy card for another room still gets the stored start of its own room.
TEST_F(HandlerIssueTest, AStoreThatTakesNoWritesStillGivesCopyCardsTheirStart) {
  Settings.UseNativeDoorlockDb = true;
  StoreRoomTime(At(2024, 6, 1, 8, 0));
  const bool down = false;
  bool readOnly = true;
  Store = std::make_unique<TDoorlockRecordManager>(
      std::make_unique<storetest::TSwitchedBackend>(std::make_unique<TSqliteRecordStore>(DbFile),
                                                    down, readOnly),
      "", [](const std::string&) {}, &Log);
  DoorlockRecordManager = Store.get();

  std::vector<std::string> other = IssueFields();
  other[4] = "04";
  Handle(IssueRequest(other));
  Issue(true);
  ASSERT_EQ(Driver.issues.size(), 2u);
  EXPECT_EQ(Text(Driver.issues[1].StartTime), "2024-06-01 08:00:00");
  EXPECT_EQ(Store->PendingWrites(), 1u);

  readOnly = false;
  Issue(true);
  EXPECT_THAT(Rooms(), testing::UnorderedElementsAre(ElementsAre("010203", "2024-06-01 08:00:00"),
                                                     ElementsAre("010204", "2024-06-15 09:20:00")));
}

}  // namespace
