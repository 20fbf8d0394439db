// The log lines of refused connections, one a minute at most in all: a flood of refusals from
// any number of addresses writes one line a minute, each with the count of refusals not
// written since the line before. Constant state, whatever the number of peers.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

class TRefusalLog {
 public:
  using TTime = std::chrono::steady_clock::time_point;

  explicit TRefusalLog(std::chrono::steady_clock::duration every = std::chrono::minutes(1))
      : Every_(every) {}

  // The line to write for a refusal at `now`: its text, followed by the count of refusals not
  // written since the last line when there were any. Empty when a line was written less than
  // a minute ago; the refusal is counted then.
  std::optional<std::string> Refused(const std::string& line, TTime now);
  // The refusals not yet written, as a line of their own (at the listener's stop); empty when
  // there are none.
  std::optional<std::string> Rest();

 private:
  std::chrono::steady_clock::duration Every_;
  std::optional<TTime> Last_;
  std::size_t Unwritten_ = 0;
};
