#include "log/LogFileUnit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "text/CodePage.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// A clock that tests move by hand.
struct FakeClock {
  TDateTime now = EncodeDateTime({2024, 3, 5, 14, 7, 9, 0});
  TClock clock() {
    return [this] { return now; };
  }
};

TEST(LogFileTest, NamesTheFileAfterTheStartDayAndFormatsEachEntry) {
  TempDir dir;
  FakeClock clock;
  TLogFile log(dir.dir(), {}, clock.clock());
  EXPECT_EQ(log.FileName(), dir.dir() + "20240305.LOG");
  EXPECT_FALSE(std::filesystem::exists(log.FileName()));

  log.WriteLine("\xE7\xAB\xAF\xE5\x8F\xA3\xE6\x89\x93\xE5\xBC\x80\xE6\x88\x90\xE5\x8A\x9F");
  log.WriteLine("");
  log.WriteLine("收到消息: \r\n<a/>");
  EXPECT_EQ(ReadFile(log.FileName()),
            "2024-03-05 14:07:09 端口打开成功\r\n"
            "2024-03-05 14:07:09 \r\n"
            "2024-03-05 14:07:09 收到消息: \r\n<a/>\r\n");
}

TEST(LogFileTest, KeepsTheStartDaysFileAcrossMidnight) {
  TempDir dir;
  FakeClock clock;
  clock.now = EncodeDateTime({2024, 3, 5, 23, 59, 0, 0});
  TLogFile log(dir.dir(), {}, clock.clock());
  clock.now = EncodeDateTime({2024, 3, 6, 0, 1, 0, 0});
  log.WriteLine("later");
  EXPECT_EQ(ReadFile(dir.path() / "20240305.LOG"), "2024-03-06 00:01:00 later\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "20240306.LOG"));
}

// The log holds guests' records: a file it creates is its owner's and group's alone, whatever
// the process's umask lets through.
TEST(LogFileTest, CreatesTheFileReadableByOwnerAndGroupOnly) {
  TempDir dir;
  FakeClock clock;
  TLogFile log(dir.dir(), {}, clock.clock());
  const mode_t saved = ::umask(0);
  log.WriteLine("first");
  ::umask(saved);
  EXPECT_EQ(std::filesystem::status(log.FileName()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

// With NewEachDay every entry goes to the file of its own day; the file name follows.
TEST(LogFileTest, ANewFileEachDayFollowsTheDayOfEachEntry) {
  TempDir dir;
  FakeClock clock;
  clock.now = EncodeDateTime({2024, 3, 5, 23, 59, 59, 0});
  TLogFile log(dir.dir(), {}, clock.clock(), {}, TLogDays{true, 0});
  EXPECT_EQ(log.FileName(), dir.dir() + "20240305.LOG");
  log.WriteLine("before midnight");
  clock.now = EncodeDateTime({2024, 3, 6, 0, 0, 0, 0});
  log.WriteLine("after midnight");
  EXPECT_EQ(log.FileName(), dir.dir() + "20240306.LOG");
  log.WriteLine("same day");
  // Two days on without an entry between: the file of the day the entry is written.
  clock.now = EncodeDateTime({2024, 3, 8, 9, 0, 0, 0});
  log.WriteLine("two days on");

  EXPECT_EQ(ReadFile(dir.path() / "20240305.LOG"), "2024-03-05 23:59:59 before midnight\r\n");
  EXPECT_EQ(ReadFile(dir.path() / "20240306.LOG"),
            "2024-03-06 00:00:00 after midnight\r\n2024-03-06 00:00:00 same day\r\n");
  EXPECT_EQ(ReadFile(dir.path() / "20240308.LOG"), "2024-03-08 09:00:00 two days on\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "20240307.LOG"));
}

// The files in a log folder, by name.
std::set<std::string> FilesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// KeepDays deletes the files of days more than that many days back, at creation and at the
// first entry of each new day; anything not named exactly yyyymmdd.LOG, anything that is no
// plain file, and the file being written stay.
TEST(LogFileTest, KeepDaysDeletesOnlyOldDailyLogFiles) {
  TempDir dir;
  FakeClock clock;  // 2024-03-05
  for (const char* name :
       {"20240220.LOG", "20240227.LOG", "20240228.LOG", "20240304.LOG", "20240306.LOG",
        "2024022.LOG", "202402200.LOG", "20240220.log", "20240220.LOG.bak", "x20240220.LOG",
        "2024022x.LOG", "20241340.LOG", "Option.ini"})
    testsupport::WriteFile(dir.path() / name, "kept\r\n");
  std::filesystem::create_directory(dir.path() / "20230101.LOG");
  std::filesystem::create_symlink(dir.path() / "Option.ini", dir.path() / "20230102.LOG");

  TLogFile log(dir.dir(), {}, clock.clock(), {}, TLogDays{true, 6});
  // 7 days back goes, 6 days back stays; a day ahead (a clock set back) stays.
  EXPECT_EQ(FilesIn(dir.path()),
            (std::set<std::string>{"20240228.LOG", "20240304.LOG", "20240306.LOG", "2024022.LOG",
                                   "202402200.LOG", "20240220.log", "20240220.LOG.bak",
                                   "x20240220.LOG", "2024022x.LOG", "20241340.LOG", "Option.ini",
                                   "20230101.LOG", "20230102.LOG"}));
  EXPECT_EQ(ReadFile(dir.path() / "Option.ini"), "kept\r\n");

  // More entries the same day delete nothing; the first one two days on does.
  testsupport::WriteFile(dir.path() / "20240201.LOG", "put back\r\n");
  log.WriteLine("today");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "20240201.LOG"));
  clock.now = EncodeDateTime({2024, 3, 7, 8, 0, 0, 0});
  log.WriteLine("two days on");
  const std::set<std::string> left = FilesIn(dir.path());
  EXPECT_EQ(left.count("20240201.LOG"), 0u);
  EXPECT_EQ(left.count("20240228.LOG"), 0u);
  EXPECT_EQ(left.count("20240304.LOG"), 1u);
  EXPECT_EQ(left.count("20240305.LOG"), 1u);
  EXPECT_EQ(left.count("20240307.LOG"), 1u);
}

// Without a new file each day, the start day's file is the one being written, however old it
// grows: KeepDays never deletes it.
TEST(LogFileTest, KeepDaysNeverDeletesTheFileBeingWritten) {
  TempDir dir;
  FakeClock clock;
  TLogFile log(dir.dir(), {}, clock.clock(), {}, TLogDays{false, 1});
  log.WriteLine("start");
  testsupport::WriteFile(dir.path() / "20240301.LOG", "older\r\n");
  clock.now = EncodeDateTime({2024, 4, 1, 8, 0, 0, 0});
  log.WriteLine("a month on");
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"20240305.LOG"});
  EXPECT_EQ(ReadFile(log.FileName()),
            "2024-03-05 14:07:09 start\r\n2024-04-01 08:00:00 a month on\r\n");
}

TEST(LogFileTest, SwitchedOffTouchesNothing) {
  TempDir dir;
  FakeClock clock;
  bool on = false;
  TLogFile log(
      dir.dir(), [&] { return on; }, clock.clock());
  log.WriteLine("dropped");
  EXPECT_FALSE(std::filesystem::exists(log.FileName()));
  on = true;
  log.WriteLine("kept");
  EXPECT_EQ(ReadFile(log.FileName()), "2024-03-05 14:07:09 kept\r\n");
}

TEST(LogFileTest, AFileThatCantBeWrittenDropsTheEntryAndTheNextCallTriesAgain) {
  TempDir dir;
  FakeClock clock;
  TLogFile log(dir.dir(), {}, clock.clock());
  // A directory in the file's place makes every open fail, also for root.
  std::filesystem::create_directory(log.FileName());
  EXPECT_NO_THROW(log.WriteLine("lost"));
  std::filesystem::remove(log.FileName());
  log.WriteLine("back");
  EXPECT_EQ(ReadFile(log.FileName()), "2024-03-05 14:07:09 back\r\n");

  TLogFile nowhere(dir.dir() + "missing/", {}, clock.clock());
  EXPECT_NO_THROW(nowhere.WriteLine("lost"));
}

// A disk that fills up: the entry that does not fit is dropped whole (no half line for the
// next entry to continue), and standard error hears of it once, and once again when entries
// are written again. The process's file-size limit stands in for the full disk.
TEST(LogFileTest, ADiskThatFillsUpDropsWholeEntriesAndSaysSoOnceEachWay) {
  TempDir dir;
  FakeClock clock;
  std::vector<std::string> notices;
  TLogFile log(dir.dir(), {}, clock.clock(),
               [&](const std::string& line) { notices.push_back(line); });
  const std::string first = "2024-03-05 14:07:09 first\r\n";
  log.WriteLine("first");

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit full = saved;
  full.rlim_cur = first.size() + 5;  // room for 5 bytes of the next entry
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  log.WriteLine("cut short by the full disk");
  log.WriteLine("also lost");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, savedSignal);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0],
            "Unable to write to the log " + log.FileName() + ": " + std::strerror(EFBIG));

  log.WriteLine("back");
  EXPECT_EQ(ReadFile(log.FileName()), first + "2024-03-05 14:07:09 back\r\n");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1], "The log " + log.FileName() + " is written again");
  log.WriteLine("more");
  EXPECT_EQ(notices.size(), 2u);
}

TEST(LogFileTest, WritesInItsCodeSet) {
  TempDir dir;
  FakeClock clock;
  TLogFile log(dir.dir(), {}, clock.clock(), {}, {}, "GBK");
  log.WriteLine("中文");
  EXPECT_EQ(ReadFile(log.FileName()), "2024-03-05 14:07:09 \xD6\xD0\xCE\xC4\r\n");
}

TEST(LogFileTest, ConcurrentWritersNeverLoseOrInterleaveEntries) {
  TempDir dir;
  FakeClock clock;
  TLogFile log(dir.dir(), {}, clock.clock());
  constexpr int kPerThread = 300;
  const std::string a(200, 'a'), b(200, 'b');
  std::thread t1([&] {
    for (int i = 0; i < kPerThread; ++i) log.WriteLine(a);
  });
  std::thread t2([&] {
    for (int i = 0; i < kPerThread; ++i) log.WriteLine(b);
  });
  t1.join();
  t2.join();
  const std::string content = ReadFile(log.FileName());
  const std::string lineA = "2024-03-05 14:07:09 " + a + "\r\n";
  const std::string lineB = "2024-03-05 14:07:09 " + b + "\r\n";
  ASSERT_EQ(content.size(), kPerThread * (lineA.size() + lineB.size()));
  int countA = 0, countB = 0;
  for (size_t pos = 0; pos < content.size(); pos += lineA.size()) {
    const std::string line = content.substr(pos, lineA.size());
    countA += line == lineA;
    countB += line == lineB;
  }
  EXPECT_EQ(countA, kPerThread);
  EXPECT_EQ(countB, kPerThread);
}

// Writers whose entries cross midnight at every call while another thread asks for the
// file's name: every name read is a whole one, and every entry lands in its own day's file.
// ThreadSanitizer (scripts/sanitize tsan) sees a name read while a writer replaces it.
TEST(LogFileThreadsTest, TheFileNameStaysWholeWhileEntriesCrossMidnight) {
  TempDir dir;
  const TDateTime midnight = EncodeDateTime({2024, 3, 6, 0, 0, 0, 0});
  std::atomic<int> calls{0};
  TLogFile log(
      dir.dir(), {}, [&] { return calls++ % 2 == 0 ? midnight - 1.0 / 86400 : midnight; }, {},
      TLogDays{true, 0});
  const std::set<std::string> names = {dir.dir() + "20240305.LOG", dir.dir() + "20240306.LOG"};
  constexpr int kPerThread = 200;
  std::atomic<int> writing{2};
  std::atomic<int> tornNames{0};
  std::thread reader([&] {
    while (writing > 0) tornNames += names.count(log.FileName()) == 0;
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w)
    writers.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) log.WriteLine("entry");
      --writing;
    });
  for (auto& writer : writers) writer.join();
  reader.join();
  EXPECT_EQ(tornNames, 0);
  int entries = 0;
  for (const auto& [file, day] : {std::pair{"20240305.LOG", "2024-03-05 23:59:59 entry"},
                                  std::pair{"20240306.LOG", "2024-03-06 00:00:00 entry"}}) {
    std::istringstream lines(ReadFile(dir.path() / file));
    for (std::string line; std::getline(lines, line); ++entries)
      EXPECT_EQ(line, std::string(day) + "\r") << file;
  }
  EXPECT_EQ(entries, 2 * kPerThread);
}

}  // namespace
