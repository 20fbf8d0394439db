/*
 * Puts a steady timer and the step's outcome in a shared state that the timer's handler also
 * holds, so a handler that runs after the object is gone still finds them.
 */
#include "net/ConnectionDeadline.h"

#include <asio/steady_timer.hpp>

struct TConnectionDeadline::TState {
  explicit TState(const asio::any_io_executor& strand) : Timer(strand) {}

  enum class TStep { kRunning, kEnded, kPassed };
  asio::steady_timer Timer;
  TStep Step = TStep::kRunning;
};

void TConnectionDeadline::Start(std::chrono::steady_clock::duration limit,
                                std::function<void()> passed) {
  if (State_) return;
  State_ = std::make_shared<TState>(Strand_);
  State_->Timer.expires_after(limit);
  State_->Timer.async_wait(
      [state = State_, passed = std::move(passed)](const asio::error_code& ec) {
        // The step is checked besides the error: an expired timer's handler may already be queued
        // when Finish cancels, and then it gets no error.
        if (ec || state->Step != TState::TStep::kRunning) return;
        state->Step = TState::TStep::kPassed;
        passed();
      });
}

void TConnectionDeadline::Finish() {
  if (!State_ || State_->Step != TState::TStep::kRunning) return;
  State_->Step = TState::TStep::kEnded;
  State_->Timer.cancel();
}

bool TConnectionDeadline::Passed() const {
  return State_ && State_->Step == TState::TStep::kPassed;
}
