// Uses up every descriptor the process may open, under a lowered limit, while it lives: for
// the listeners' behaviour when the system runs out of descriptors.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace testsupport {

class DescriptorsUsedUp {
 public:
  // `any` is an open descriptor to duplicate.
  explicit DescriptorsUsedUp(int any) {
    getrlimit(RLIMIT_NOFILE, &original_);
    // A low limit keeps the number of descriptors to use up small.
    rlimit low = original_;
    low.rlim_cur = std::min<rlim_t>(original_.rlim_cur, static_cast<rlim_t>(any) + 64);
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = dup(any)) >= 0;) fillers_.push_back(fd);
    exhausted_ = errno == EMFILE;
  }
  ~DescriptorsUsedUp() {
    for (const int fd : fillers_) close(fd);
    setrlimit(RLIMIT_NOFILE, &original_);
  }
  bool Exhausted() const { return exhausted_; }

 private:
  rlimit original_{};
  std::vector<int> fillers_;
  bool exhausted_ = false;
};

}  // namespace testsupport
