/*
 * Runs queued tasks one at a time on one thread, sharing the deque with posting threads under
 * Mutex_.
 */
#include "protocol/DeviceWorker.h"

TDeviceWorker::TDeviceWorker() : Thread_([this] { Loop(); }) {}

TDeviceWorker::~TDeviceWorker() {
  {
    std::lock_guard lock(Mutex_);
    Stopping_ = true;
  }
  Wake_.notify_one();
  Thread_.join();
}

void TDeviceWorker::Post(std::function<void()> task, std::function<void(std::exception_ptr)> done) {
  {
    std::lock_guard lock(Mutex_);
    Tasks_.emplace_back(std::move(task), std::move(done));
  }
  Wake_.notify_one();
}

size_t TDeviceWorker::Waiting() const {
  std::lock_guard lock(Mutex_);
  return Tasks_.size();
}

void TDeviceWorker::Loop() {
  for (;;) {
    std::unique_lock lock(Mutex_);
    Wake_.wait(lock, [this] { return Stopping_ || !Tasks_.empty(); });
    // Stopping_ alone does not end the loop: tasks queued before destruction still run.
    if (Tasks_.empty()) return;
    auto [task, done] = std::move(Tasks_.front());
    Tasks_.pop_front();
    // Unlocked first, so the task or its done can Post again without deadlocking.
    lock.unlock();
    std::exception_ptr error;
    try {
      task();
    } catch (...) {
      error = std::current_exception();
    }
    if (done) done(error);
  }
}
