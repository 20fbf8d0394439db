#include "TestDeadline.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace testsupport {

namespace {

// Kills the processes this one started, each with its process group (a driver host leads one
// of its own): a host hung in its library would outlive the test program and hold its output
// open, and the test runner would wait for it.
void KillChildren() {
  const pid_t self = getpid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + nameEnd + 1, " %c %d", &state, &parent) != 2) continue;
    if (parent != self) continue;
    const pid_t child = std::atoi(line.c_str());
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
  }
}

}  // namespace

TTestDeadline::TTestDeadline(std::chrono::seconds limit, std::string what)
    : Watch_([this, limit, what = std::move(what)] {
        std::unique_lock lock(Mutex_);
        if (Ended_.wait_for(lock, limit, [this] { return Done_; })) return;
        std::fprintf(stderr, "%s: not within %lld s\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        KillChildren();
        std::_Exit(1);
      }) {}

TTestDeadline::~TTestDeadline() {
  {
    std::lock_guard lock(Mutex_);
    Done_ = true;
  }
  Ended_.notify_one();
  Watch_.join();
}

}  // namespace testsupport
