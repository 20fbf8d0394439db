// The daily log: one file per start day, one time-stamped entry per call.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "text/DateTime.h"

class TLogFile {
 public:
  // Where the log says that it can't write, and that it writes again: one line each time
  // that changes.
  using TNotice = std::function<void(const std::string&)>;

  // Names the file after the day of this moment: directory + "yyyymmdd.LOG". The directory
  // ends with its separator. `enabled` is asked at every call (the WriteLog switch); empty
  // means always on. `notice` empty: standard error, the service journal. Touches no file.
  TLogFile(std::string directory, std::function<bool()> enabled = {}, TClock clock = SystemNow,
           TNotice notice = {});

  // Full path of the log file, fixed at creation.
  const std::string& FileName() const { return FileName_; }

  // Appends "yyyy-mm-dd hh:nn:ss " + text + CR LF in the system code page, under one
  // process-wide lock. Never raises: an entry that can't be written (a full disk, a folder
  // without write access) is dropped whole, and the notice is told at the first such entry
  // and again at the first one written after.
  void WriteLine(std::string_view text) const;

 private:
  std::string FileName_;
  std::function<bool()> Enabled_;
  TClock Clock_;
  TNotice Notice_;
  // Whether the last entry could not be written; under the log's lock.
  mutable bool Failing_ = false;
};

// The process-wide log; empty before start-up creates it and after the final clean-up.
extern TLogFile* LogFile;

// Writes one entry to the process-wide log, if there is one.
void LogLine(std::string_view text);
