// The one thread of a device that does its operations' work: encoder and record store calls
// and their log lines, one task after another in the order they arrive. It never touches a
// connection: the front end writes the answers.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

class TDeviceWorker {
 public:
  TDeviceWorker();
  // Finishes the queued tasks, then ends the thread.
  ~TDeviceWorker();
  TDeviceWorker(const TDeviceWorker&) = delete;
  TDeviceWorker& operator=(const TDeviceWorker&) = delete;

  // Queues a task; `done` runs on the worker right after it with the task's error, if any.
  void Post(std::function<void()> task, std::function<void(std::exception_ptr)> done);

  // Tasks queued that have not started yet.
  size_t Waiting() const;

  // Runs a task on the worker and waits for it; its error reaches the caller.
  template <typename F>
  auto Run(F task) -> decltype(task()) {
    std::packaged_task<decltype(task())()> packaged(std::move(task));
    auto result = packaged.get_future();
    Post([&packaged] { packaged(); }, {});
    return result.get();
  }

 private:
  void Loop();

  mutable std::mutex Mutex_;
  std::condition_variable Wake_;
  std::deque<std::pair<std::function<void()>, std::function<void(std::exception_ptr)>>> Tasks_;
  bool Stopping_ = false;
  std::thread Thread_;
};
