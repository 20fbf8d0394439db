#include "TestDeadline.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace testsupport {

TTestDeadline::TTestDeadline(std::chrono::seconds limit, std::string what)
    : Watch_([this, limit, what = std::move(what)] {
        std::unique_lock lock(Mutex_);
        if (Ended_.wait_for(lock, limit, [this] { return Done_; })) return;
        std::fprintf(stderr, "%s: not within %lld s\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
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
