// The daily log: one file per start day (or per day), one time-stamped entry per call.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "text/DateTime.h"

// How the log's files follow the days ([SysOption] NewLogEachDay and KeepLogDays).
struct TLogDays {
  // Each entry goes to the file named after its own day; false: the start day's file for the
  // whole run.
  bool NewEachDay = false;
  // Log files (named exactly yyyymmdd.LOG) of a day more than this many days before the
  // present one are deleted, at creation and at the first entry of each new day; 0 or less:
  // none is.
  int KeepDays = 0;
};

class TLogFile {
 public:
  // Where the log says that it can't write, and that it writes again: one line each time
  // that changes.
  using TNotice = std::function<void(const std::string&)>;

  // Names the file after the day of this moment: directory + "yyyymmdd.LOG". The directory
  // ends with its separator. `enabled` is asked at every call (the WriteLog switch); empty
  // means always on. `notice` empty: standard error, the service journal. Entries are written
  // in `codeSet` (empty: the system code page). Touches no file but the old ones that `days`
  // has deleted.
  TLogFile(std::string directory, std::function<bool()> enabled = {}, TClock clock = SystemNow,
           TNotice notice = {}, TLogDays days = {}, std::string codeSet = {});

  // Full path of the log file: the one named at creation, or with NewEachDay the one of the
  // latest entry's day.
  std::string FileName() const;

  // Appends "yyyy-mm-dd hh:nn:ss " + text + CR LF in the log's code set, under the log's
  // lock; a file it creates is readable by its owner and group only. Never
  // raises: an entry that can't be written (a full disk, a folder without write access) is
  // dropped whole, and the notice is told at the first such entry and again at the first one
  // written after.
  void WriteLine(std::string_view text) const;

 private:
  // Deletes the log files that `today` puts past KeepDays, all but the present file; a file
  // that can't be deleted is told to the notice. Under the log's lock, or before any entry.
  void RemoveOldFiles(const std::string& today) const;

  std::string Directory_;
  std::function<bool()> Enabled_;
  TClock Clock_;
  TNotice Notice_;
  TLogDays Days_;
  std::string CodeSet_;
  // Held for each entry: one entry is never interleaved with another.
  mutable std::mutex Mutex_;
  // The present file and the day ("yyyymmdd") of the latest entry (or of creation): written
  // under the log's lock, FileName_ also under NameMutex_ for FileName().
  mutable std::string FileName_;
  mutable std::string Day_;
  mutable std::mutex NameMutex_;
  // Whether the last entry could not be written; under the log's lock.
  mutable bool Failing_ = false;
};

// Writes one entry to `log`; nothing when it is null (a unit built without a log).
void LogLine(const TLogFile* log, std::string_view text);

// The name of what the calling thread serves, when a run has several devices of its kind
// ("Encoder2"): each entry written from the thread then begins with it in brackets
// ("[Encoder2] 收到消息: ..."), so that a device's lines read as one sequence. Empty (every
// thread's start): none.
void SetThreadLogLabel(std::string label);

// One line on standard error, the service's journal: where the log and the record store say
// by default that they can't write, and that they write again.
void JournalLine(const std::string& line);
