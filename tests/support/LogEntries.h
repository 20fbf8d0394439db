// The one reader of the daily log in the tests: a log file's text split into its entries.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// One entry of the log: its "yyyy-mm-dd hh:nn:ss" stamp and its text (which may hold line
// breaks of its own), as UTF-8.
struct LogEntry {
  std::string stamp;
  std::string text;
};

// The entries of a log file's content (in the system code page). A line that begins with a
// time stamp begins an entry; any other line belongs to the entry before it.
std::vector<LogEntry> ParseLog(const std::string& fileText);
// The entries' texts of the log file; none when the file is missing.
std::vector<std::string> LogEntryTexts(const std::string& logFile);
// The entries' texts split into lines at every line break, time stamps removed (a multi-line
// entry gives several).
std::vector<std::string> LogLinesOf(const std::vector<LogEntry>& entries);

}  // namespace testsupport
