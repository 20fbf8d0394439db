/*
 * Lets one refusal through per interval and counts the others until the next line or Rest reports
 * them.
 */
#include "net/RefusalLog.h"

std::optional<std::string> TRefusalLog::Refused(const std::string& line, TTime now) {
  // With one minute, refusals at 0 s and 60 s are written and two between them counted, so the
  // second line reports 2.
  if (Last_ && now - *Last_ < Every_) {
    ++Unwritten_;
    return std::nullopt;
  }
  Last_ = now;
  std::string text = line;
  if (Unwritten_ > 0) text += " (此前另有 " + std::to_string(Unwritten_) + " 次拒绝连接未记录)";
  Unwritten_ = 0;
  return text;
}

std::optional<std::string> TRefusalLog::Rest() {
  if (Unwritten_ == 0) return std::nullopt;
  std::string text = "另有 " + std::to_string(Unwritten_) + " 次拒绝连接未记录";
  Unwritten_ = 0;
  return text;
}
