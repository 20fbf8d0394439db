/*
 * Counts requests as they start and end and composes the one-line status on demand. Mutex_ guards
 * the counters and the last outcome, while the name, port and sources are const and are read
 * without it. Line takes the counters under the lock and asks the sources afresh at each call.
 */
#include "service/ServiceStatus.h"

#include <ctime>
#include <exception>
#include <utility>

namespace {

// Uses the reentrant conversions because plain localtime shares one static buffer between threads.
// The text takes 19 characters and a terminator, well within the buffer.
std::string LocalTime(TServiceStatus::TClock::time_point time) {
  const std::time_t t = TServiceStatus::TClock::to_time_t(time);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

TServiceStatus::TServiceStatus(std::string kindName, int port, TSources sources)
    : KindName_(std::move(kindName)), Port_(port), Sources_(std::move(sources)) {}

void TServiceStatus::RequestStarted() {
  std::lock_guard lock(Mutex_);
  ++UnderWay_;
}

void TServiceStatus::RequestEnded(TOutcome outcome) {
  const auto now = Sources_.Now();
  std::lock_guard lock(Mutex_);
  // An end without a matching start leaves the count at zero but is still counted as answered or
  // failed.
  if (UnderWay_ > 0) --UnderWay_;
  if (outcome == TOutcome::Answered)
    ++Answered_;
  else
    ++Failed_;
  LastOutcome_ = outcome;
  LastTime_ = now;
}

TServiceStatus::TOutcome TServiceStatus::OutcomeOf(std::optional<TOutcomeResult> result) {
  if (!result) return TOutcome::NoAnswer;
  return *result == TOutcomeResult::Done ? TOutcome::Answered : TOutcome::FailedAnswer;
}

std::string TServiceStatus::Line() const {
  std::string line = KindName_ + " on port " + std::to_string(Port_) + ": ";
  std::optional<TOutcome> last;
  TClock::time_point lastTime;
  {
    std::lock_guard lock(Mutex_);
    line += std::to_string(Answered_) + " answered, " + std::to_string(Failed_) + " failed";
    // Called with Mutex_ held, so this source must not call back into the same status object.
    std::string device = Sources_.Device ? Sources_.Device() : std::string();
    if (UnderWay_ > 0) device += std::string(device.empty() ? "" : ", ") + "request under way";
    if (!device.empty()) line += "; " + device;
    // Copied so that the time can be formatted after the lock is released.
    last = LastOutcome_;
    lastTime = LastTime_;
  }
  if (Sources_.Store) {
    if (const std::string store = Sources_.Store(); !store.empty()) line += "; " + store;
  }
  if (last) {
    line += "; last request " + LocalTime(lastTime) + " ";
    switch (*last) {
      case TOutcome::Answered:
        line += "answered";
        break;
      case TOutcome::FailedAnswer:
        line += "failed";
        break;
      case TOutcome::NoAnswer:
        line += "not answered";
        break;
    }
  }
  if (Sources_.DefaultPassword && Sources_.DefaultPassword())
    line += "; default password still in use";
  return line;
}
