// Shared pieces of the driver tests: the process-wide log captured in a temporary directory.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"
#include "log/LogFileUnit.h"
#include "text/CodePage.h"

namespace drivertest {

// Sets the process-wide log to a file in a fresh directory for its lifetime, then puts the
// previous one back.
class TLogCapture {
 public:
  TLogCapture()
      : Log_(Dir_.dir(), {},
             [] {
               return EncodeDateTime({2024, 1, 2, 3, 4, 5});
             }),
        Previous_(LogFile) {
    LogFile = &Log_;
  }
  ~TLogCapture() { LogFile = Previous_; }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  // The texts of the entries written so far, time stamps removed, as UTF-8.
  std::vector<std::string> Lines() const {
    std::string text = codepage::FromSystem(testsupport::ReadFile(Log_.FileName()));
    std::vector<std::string> lines;
    const std::string stamp = "2024-01-02 03:04:05 ";
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      lines.push_back(line.rfind(stamp, 0) == 0 ? line.substr(stamp.size()) : "?" + line);
      start = end + 2;
    }
    return lines;
  }

 private:
  testsupport::TempDir Dir_;
  TLogFile Log_;
  TLogFile* Previous_;
};

}  // namespace drivertest
