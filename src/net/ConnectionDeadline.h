// A time limit on one step of a connection (a request's reception, a response's delivery).
// The limit and the step both end on the connection's strand, so whichever comes first
// decides: a limit that passes as the step ends does nothing, and a step that ends, by
// success or by error, takes its limit with it, so no timer outlives its step to act on a
// connection long gone or to hold the listener's threads at a stop.
#pragma once

#include <asio/any_io_executor.hpp>

#include <chrono>
#include <functional>
#include <memory>

class TConnectionDeadline {
 public:
  // On the connection's strand.
  explicit TConnectionDeadline(asio::any_io_executor strand) : Strand_(std::move(strand)) {}
  // Ends the step: a limit not yet passed no longer counts.
  ~TConnectionDeadline() { Finish(); }
  TConnectionDeadline(const TConnectionDeadline&) = delete;
  TConnectionDeadline& operator=(const TConnectionDeadline&) = delete;

  // Starts the limit, once; `passed` runs on the strand if it passes before the step ends.
  void Start(std::chrono::steady_clock::duration limit, std::function<void()> passed);
  bool Started() const { return State_ != nullptr; }
  // The step has ended.
  void Finish();
  // Whether the limit passed before the step ended.
  bool Passed() const;

 private:
  struct TState;
  asio::any_io_executor Strand_;
  std::shared_ptr<TState> State_;
};
