// The processes a driver host test watches: the id a probe library wrote to a file, and the
// wait for a process's end, which fails after a few seconds rather than hanging.
#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "TestSupport.h"

namespace hostprocesses {

// The process id written to `file`; -1 when there is none.
inline pid_t PidIn(const std::filesystem::path& file) {
  const std::string text = testsupport::ReadFile(file);
  return text.empty() ? -1 : static_cast<pid_t>(std::stoi(text));
}

// Whether the process `pid` has ended (or is gone) within `patience`; a process that has ended
// but not been reaped counts as ended.
inline bool Ends(pid_t pid, std::chrono::milliseconds patience = std::chrono::seconds(5)) {
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return errno == ESRCH;
  pollfd ended{process, POLLIN, 0};
  const bool done = poll(&ended, 1, static_cast<int>(patience.count())) == 1;
  close(process);
  return done;
}

}  // namespace hostprocesses
