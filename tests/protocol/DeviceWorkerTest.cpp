// The device worker: one task after another in the order they came, each followed by its
// completion with the task's error.
#include "protocol/DeviceWorker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Whether the thread is asleep in the system, as a thread waiting for another to end is.
bool Asleep(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

TEST(DeviceWorker, RunsTasksInOrderAndHandsEachItsError) {
  TDeviceWorker worker;
  std::vector<std::string> done;  // only the worker touches it until Run returns
  worker.Post([&] { done.push_back("first"); },
              [&](std::exception_ptr error) { done.push_back(error ? "error" : "ok"); });
  worker.Post([] { throw std::runtime_error("encoder gone"); },
              [&](std::exception_ptr error) {
                try {
                  std::rethrow_exception(error);
                } catch (const std::exception& e) {
                  done.push_back(e.what());
                }
              });
  EXPECT_EQ(worker.Run([] { return 7; }), 7);
  EXPECT_EQ(done, (std::vector<std::string>{"first", "ok", "encoder gone"}));
  EXPECT_THROW(worker.Run([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
}

// Destroying the worker while tasks wait finishes every one of them, each with its
// completion, before the thread ends.
TEST(DeviceWorker, DestructionFinishesTheQueuedTasksAndTheirCompletions) {
  auto worker = std::make_unique<TDeviceWorker>();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  worker->Post(
      [&] {
        entered.set_value();
        released.wait();  // a card operation that takes its time
      },
      {});
  entered.get_future().wait();
  constexpr int kQueued = 20;
  int tasks = 0, completions = 0;  // only the worker touches them until it is gone
  for (int i = 0; i < kQueued; ++i)
    worker->Post([&] { ++tasks; }, [&](std::exception_ptr) { ++completions; });
  ASSERT_EQ(worker->Waiting(), static_cast<size_t>(kQueued));

  std::atomic<pid_t> destroyerId{0};
  std::thread destroyer([&] {
    destroyerId = gettid();
    worker.reset();
  });
  // The destruction has begun, and waits for the worker's thread, while the tasks still wait.
  while (destroyerId == 0 || !Asleep(destroyerId)) std::this_thread::yield();
  release.set_value();
  destroyer.join();
  EXPECT_EQ(tasks, kQueued);
  EXPECT_EQ(completions, kQueued);
}

}  // namespace
