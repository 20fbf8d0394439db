// A deadline of a test's own: a test whose code under test would wait for ever when a fault is
// put in (a call's time-out not applied, a hung process never killed) fails in seconds, saying
// what it waited for, rather than at the test runner's limit minutes later.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class TTestDeadline {
 public:
  // Past `limit` from now, writes "<what>: not within N s" to standard error and ends the test
  // program with status 1, and the processes it started with it (a hung wait can't be
  // interrupted any other way).
  TTestDeadline(std::chrono::seconds limit, std::string what);
  // The test ended in time.
  ~TTestDeadline();
  TTestDeadline(const TTestDeadline&) = delete;
  TTestDeadline& operator=(const TTestDeadline&) = delete;

 private:
  std::mutex Mutex_;
  std::condition_variable Ended_;
  bool Done_ = false;
  std::thread Watch_;
};

}  // namespace testsupport
