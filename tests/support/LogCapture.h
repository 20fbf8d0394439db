// A log over a file in a fresh directory, for the units under test to write to (File()), read
// back entry by entry.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LogEntries.h"
#include "TestSupport.h"
#include "log/LogFileUnit.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture() : Log_(Dir_.dir(), {}, [] { return EncodeDateTime({2024, 1, 2, 3, 4, 5}); }) {}
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The log to hand to what is tested; it lives as long as this object.
  const TLogFile* File() const { return &Log_; }

  // The texts of every entry written so far, time stamps removed, as UTF-8.
  std::vector<std::string> Lines() const { return LogEntryTexts(Log_.FileName()); }
  // Waits until an entry containing `part` has been written, looking at the file every 10 ms,
  // for at most `patience`; the log is written by other threads, with no event to wait on.
  bool WaitFor(const std::string& part,
               std::chrono::milliseconds patience = std::chrono::seconds(5)) const {
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
      const auto lines = Lines();
      if (std::any_of(lines.begin(), lines.end(),
                      [&](const std::string& line) { return line.find(part) != line.npos; }))
        return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The texts of the entries written since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> all = Lines();
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(Taken_), all.end());
    Taken_ = all.size();
    return fresh;
  }

 private:
  TempDir Dir_;
  TLogFile Log_;
  size_t Taken_ = 0;
};

}  // namespace testsupport
