// The pause between the client role's attempts to reach the controller: it doubles from the
// first pause up to the longest after every attempt that did not give a lasting link, and
// starts over only once a link has been alive for a while. A controller that accepts and
// closes at once is tried less and less often, never more than once a longest pause apart
// for long; one that comes back for good is reached again quickly after its next outage.
#pragma once

#include <chrono>
#include <optional>

class TFiasRetry {
 public:
  using TClock = std::chrono::steady_clock;

  // `stable`: how long a link must stay alive for the pause to start over.
  TFiasRetry(TClock::duration first, TClock::duration longest, TClock::duration stable);

  // The pause before the next attempt; the one after it is twice as long, at most `longest`.
  TClock::duration Next();
  // A link came alive at `now` (the controller's LA after the service's description).
  void Alive(TClock::time_point now);
  // The connection ended at `now`: when its link had been alive for `stable`, the next pause
  // is the first again.
  void Ended(TClock::time_point now);

 private:
  TClock::duration First_, Longest_, Stable_;
  TClock::duration Pause_;
  std::optional<TClock::time_point> AliveSince_;
};
