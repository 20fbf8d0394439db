// The daily log: one file per start day, one time-stamped entry per call.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "text/DateTime.h"

class TLogFile {
 public:
  // Names the file after the day of this moment: directory + "yyyymmdd.LOG". The directory
  // ends with its separator. `enabled` is asked at every call (the WriteLog switch); empty
  // means always on. Touches no file.
  TLogFile(std::string directory, std::function<bool()> enabled = {}, TClock clock = SystemNow);

  // Full path of the log file, fixed at creation.
  const std::string& FileName() const { return FileName_; }

  // Appends "yyyy-mm-dd hh:nn:ss " + text + CR LF in the system code page, under one
  // process-wide lock. Never reports a failure.
  void WriteLine(std::string_view text) const;

 private:
  std::string FileName_;
  std::function<bool()> Enabled_;
  TClock Clock_;
};

// The process-wide log; empty before start-up creates it and after the final clean-up.
extern TLogFile* LogFile;

// Writes one entry to the process-wide log, if there is one.
void LogLine(std::string_view text);
