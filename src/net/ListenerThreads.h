// The listener's io_context and the small fixed pool of threads that run it: every
// connection's coroutine, its timers and the accept loop run here, so idle connections hold
// no thread of their own.
#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <optional>
#include <string>
#include <thread>
#include <vector>

class TListenerThreads {
 public:
  asio::io_context& Io() { return Io_; }
  // Starts `count` threads whose log entries begin with `label` (empty: nothing); they run
  // until Join, also while there is nothing to do.
  void Start(int count, const std::string& label);
  bool Running() const { return !Pool_.empty(); }
  // Lets the threads end once the io_context has nothing left to do, and waits for them.
  void Join();

 private:
  asio::io_context Io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> Guard_;
  std::vector<std::thread> Pool_;
};
