/*
 * Hands out retry pauses that grow until a link has lasted: with a first pause of 1 s and a
 * longest of 5 s, Next gives 1, 2, 4, 5, 5.
 */
#include "frontends/fias/FiasRetry.h"

#include <algorithm>

TFiasRetry::TFiasRetry(TClock::duration first, TClock::duration longest, TClock::duration stable)
    : First_(first), Longest_(std::max(first, longest)), Stable_(stable), Pause_(first) {}

TFiasRetry::TClock::duration TFiasRetry::Next() {
  const TClock::duration pause = Pause_;
  Pause_ = std::min(Pause_ * 2, Longest_);
  return pause;
}

void TFiasRetry::Alive(TClock::time_point now) {
  // A second call keeps the first time, so the link's age counts from its start.
  if (!AliveSince_) AliveSince_ = now;
}

void TFiasRetry::Ended(TClock::time_point now) {
  if (AliveSince_ && now - *AliveSince_ >= Stable_) Pause_ = First_;
  AliveSince_.reset();
}
