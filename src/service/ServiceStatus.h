// The figures of the service's one-line status, as a service manager shows it: the kind and
// its port, the requests answered and failed since the start, the device's state, the state of
// the record store the device keeps its records in, the last request's outcome and time, and
// whether the administrator password is still the installation's default. The pipeline counts the
// requests as their turns come and end; the rest is asked for when the line is made. Safe to
// use from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "protocol/Outcome.h"

class TServiceStatus {
 public:
  using TClock = std::chrono::system_clock;

  // Where the figures that the status does not count itself come from; each may be empty.
  struct TSources {
    // The device in a few words ("encoder port open"); empty text: nothing to say.
    std::function<std::string()> Device;
    // The device's record store in a few words ("store working, 2 pending writes"); empty
    // text: it keeps none.
    std::function<std::string()> Store;
    // Whether the administrator password is the installation's default.
    std::function<bool()> DefaultPassword;
    // The time a request ends at.
    std::function<TClock::time_point()> Now = [] { return TClock::now(); };
  };

  // What a request came to: a success answer, a failure answer (its operation failed, waited
  // too long or could not be done) or no answer at all. The last two count as failed.
  enum class TOutcome { Answered, FailedAnswer, NoAnswer };

  TServiceStatus(std::string kindName, int port, TSources sources);

  // A request taken up and ended: under way in between, and what it came to.
  void RequestStarted();
  void RequestEnded(TOutcome outcome);

  // What an operation's outcome counts as (empty: no answer).
  static TOutcome OutcomeOf(std::optional<TOutcomeResult> result);

  // The status line, such as "door on port 8886: 3 answered, 1 failed; encoder port open,
  // request under way; store failing, 2 pending writes; last request 2026-12-17 11:58:03 failed;
  // default password still in use".
  std::string Line() const;

 private:
  const std::string KindName_;
  const int Port_;
  const TSources Sources_;
  mutable std::mutex Mutex_;
  uint64_t Answered_ = 0;
  uint64_t Failed_ = 0;
  int UnderWay_ = 0;
  std::optional<TOutcome> LastOutcome_;
  TClock::time_point LastTime_;
};
