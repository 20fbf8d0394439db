// The journal of pending record writes: its lines read back as written, and a damaged line
// never reads as a write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "RecordStoreTestSupport.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "kinds/door/store/PendingRecordWrites.h"

namespace {

using namespace storetest;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The write's fields as text, for comparisons.
std::string Describe(const TPendingWrite& w) {
  // The record's fields are included for every kind of write, so a room write that came back with
  // a stray record value would differ too.
  const TIssueCardRecord& r = w.Record;
  // A time of 0 stands for no time and is shown as "0", which keeps it apart from a real date in
  // the comparison.
  auto time = [](TDateTime t) { return t == 0 ? std::string("0") : Text(t); };
  return std::to_string(static_cast<int>(w.Kind)) + "|" + w.RoomNo + "|" + time(w.Time) + "|" +
         r.RegisterId + "|" + r.CardNo + "|" + r.RoomNo + "|" + std::to_string(r.CardType) + "|" +
         time(r.LastCheckInTime) + "|" + time(r.CheckInTime) + "|" + time(r.CheckOutTime) + "|" +
         (r.IsCopy ? "1" : "0") + "|" + r.GuestName + "|" + time(r.OpratingTime) + "|" +
         std::to_string(r.EncoderNo);
}

std::vector<TPendingWrite> Samples() {
  const TDateTime t = At(2024, 5, 1, 13, 50, 7, 999);
  // The texts hold what could break a line of tab-separated fields: tabs, line breaks, backslashes
  // and quotes. The numbers include the smallest int, written as a subtraction because 2147483648
  // does not fit an int. The last sample names encoder 3, while the other history rows leave the
  // encoder at its default. The journal test relies on the order and on there being more than
  // three.
  return {
      TPendingWrite::RoomTime("000101", t),
      TPendingWrite::RoomTime("", 0),
      TPendingWrite::NewRoom("10\t1\\n\r\n'\"", t),
      TPendingWrite::History({"R-1", "9223372036854775807", "大堂01", 1, t, 0, t, true,
                              "张三\tO'Neil\\\n", At(2099, 12, 31, 23, 59, 59)}),
      TPendingWrite::History({"", "0", "", -2147483647 - 1, 0, 0, 0, false, "", 0}),
      TPendingWrite::History({"R-2", "7", "101", 1, t, t, t, false, "", t, 3}),
  };
}

TEST(PendingRecordWritesTest, EveryLineReadsBackAsItsWrite) {
  for (const TPendingWrite& write : Samples()) {
    const std::string line = PendingWriteLine(write);
    SCOPED_TRACE(line);
    // The journal holds one write to a line, so a raw line break from a room number or guest name
    // would split the write in two.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    const auto read = ParsePendingWriteLine(line);
    ASSERT_TRUE(read);
    EXPECT_EQ(Describe(*read), Describe(write));
  }
}

// The first encoder's history rows are written as the earlier version wrote them, so that
// either version reads the other's journal.
TEST(PendingRecordWritesTest, AHistoryLineWithoutItsEncoderIsTheFirstEncoders) {
  // The empty field between the two dates is the check-in time, which is 0 for this record. The
  // line ends after the operation time, with no field for the encoder.
  const std::string earlier =
      "600ad761\thistory\tR-7\t123\t000101\t1\t2024-05-01 13:50:00.000\t\t2024-05-03 "
      "12:00:00.000\t0\t李四\t2024-05-01 13:50:01.000";
  const auto read = ParsePendingWriteLine(earlier);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Record.RegisterId, "R-7");
  EXPECT_EQ(read->Record.GuestName, "李四");
  EXPECT_EQ(read->Record.EncoderNo, 1);
  // Writing it again must give the same bytes, so encoder 1 is left out of the line and not
  // written as a 1.
  EXPECT_EQ(PendingWriteLine(*read), earlier);
}

TEST(PendingRecordWritesTest, ADamagedLineIsNoWrite) {
  for (const TPendingWrite& write : Samples()) {
    const std::string line = PendingWriteLine(write);
    SCOPED_TRACE(line);
    // Cut anywhere, or any one byte changed.
    for (size_t n = 0; n < line.size(); ++n) EXPECT_FALSE(ParsePendingWriteLine(line.substr(0, n)));
    for (size_t i = 0; i < line.size(); ++i) {
      std::string changed = line;
      // Flipping the lowest bit turns a digit into another digit, such as 0 into 1 or 6 into 7.
      // The field still looks valid then, so the format alone cannot show the damage and the line
      // has to carry a check of its contents.
      changed[i] = static_cast<char>(changed[i] ^ 0x01);
      EXPECT_FALSE(ParsePendingWriteLine(changed)) << i;
    }
  }
  EXPECT_FALSE(ParsePendingWriteLine("00000000\troom\t101"));
  EXPECT_FALSE(ParsePendingWriteLine(""));
}

TEST(PendingRecordWritesTest, TheJournalFileHoldsTheWritesInOrder) {
  TempDir dir;
  TPendingJournal journal(dir.dir() + "Client.pending");
  // A journal whose file does not exist yet loads as empty, without an error.
  EXPECT_TRUE(journal.Load().Writes.empty());

  const auto samples = Samples();
  for (const TPendingWrite& write : samples) journal.Append(write);
  auto loaded = journal.Load();
  ASSERT_EQ(loaded.Writes.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    EXPECT_EQ(Describe(loaded.Writes[i]), Describe(samples[i]));
  EXPECT_EQ(loaded.DamagedLines, 0u);

  // A crash in the middle of an append: the lines before it stay.
  const std::string text = ReadFile(journal.File());
  // Adds the first 12 characters of a line with no line end, as an interrupted write leaves them.
  // Loading counts that piece as one damaged line and still returns the six complete writes.
  WriteFile(journal.File(), text + PendingWriteLine(samples[0]).substr(0, 12));
  loaded = journal.Load();
  EXPECT_EQ(loaded.Writes.size(), samples.size());
  EXPECT_EQ(loaded.DamagedLines, 1u);

  // Replace rewrites the whole file, so three of the six writes remain and the damaged piece is
  // gone, which the count of 0 below confirms.
  journal.Replace({samples.begin() + 3, samples.end()});
  loaded = journal.Load();
  ASSERT_EQ(loaded.Writes.size(), samples.size() - 3);
  EXPECT_EQ(Describe(loaded.Writes[0]), Describe(samples[3]));
  EXPECT_EQ(loaded.DamagedLines, 0u);
  // No file with the .new ending may stay beside the journal once the replacement is done.
  EXPECT_FALSE(std::filesystem::exists(journal.File() + ".new"));

  // Replacing with no writes removes the file instead of leaving an empty one.
  journal.Replace({});
  EXPECT_FALSE(std::filesystem::exists(journal.File()));
}

// Two runs in one folder (two interface kinds): the journal is the first one's, and its rows
// are written once, by it.
TEST(PendingRecordWritesTest, OneRunInAFolderOwnsTheJournal) {
  TLogCapture log;
  auto engine = MakeEngine("SQLite");
  TempDir dir;
  const std::string journal = dir.dir() + "Client.pending";
  auto quiet = [](const std::string&) {};
  // Both managers' backends are given this one flag, so clearing it further down brings the
  // database back for both.
  bool down = true;
  const TDateTime t = At(2024, 5, 1, 13, 50, 0);

  TDoorlockRecordManager first(std::make_unique<TSwitchedBackend>(engine->Backend(), down), journal,
                               quiet, log.File());
  // The first manager must have a pending write before the second is created, so that the journal
  // is already in use by then.
  first.AddIssueCardRecord({"R1", "5", "101", 1, t, t, t, false, "", t, 1});
  EXPECT_EQ(first.PendingWrites(), 1u);
  TDoorlockRecordManager second(std::make_unique<TSwitchedBackend>(engine->Backend(), down),
                                journal, quiet, log.File());
  second.AddIssueCardRecord({"R2", "6", "102", 1, t, t, t, false, "", t, 1});
  // The second manager cannot use the journal but still accepts the record and counts it as
  // pending.
  EXPECT_EQ(second.PendingWrites(), 1u);
  EXPECT_THAT(log.Take(), testing::Contains(journal + " is in use by another run"));

  down = false;
  // The second connects first, while R1 is still waiting in the journal. It must write its own R2
  // and leave the journal's row to the first manager, otherwise R1 could be written twice.
  EXPECT_TRUE(second.Connect());
  EXPECT_TRUE(first.Connect());
  EXPECT_THAT(engine->Rows("select RegisterId from T_IssueCardRecord order by RegisterId"),
              testing::ElementsAre(testing::ElementsAre("R1"), testing::ElementsAre("R2")));
  // The first manager's connection wrote the last journalled row, so the file is gone.
  EXPECT_FALSE(std::filesystem::exists(journal));
}

}  // namespace
