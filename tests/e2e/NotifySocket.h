// A service manager's notification socket for the program under test: a datagram socket in a
// temporary directory, read by the test.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace e2e {

class NotifySocket {
 public:
  NotifySocket() : path_((dir_.path() / "notify").string()) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  ~NotifySocket() { close(fd_); }
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  const std::string& Path() const { return path_; }
  // The next notification; none when nothing came within a generous time.
  std::optional<std::string> Next() {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 30000) != 1) return std::nullopt;
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  // The next notification that `wanted` accepts, each one on the way told to `seen` with the
  // time it was read; none when the notifications stopped first.
  std::optional<std::string> NextWhere(
      const std::function<bool(const std::string&)>& wanted,
      const std::function<void(const std::string&, std::chrono::steady_clock::time_point)>& seen =
          {}) {
    while (auto message = Next()) {
      if (seen) seen(*message, std::chrono::steady_clock::now());
      if (wanted(*message)) return message;
    }
    return std::nullopt;
  }
  // The notifications that have come and not been read, without waiting for more.
  std::vector<std::string> Pending() {
    std::vector<std::string> messages;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;)
      messages.emplace_back(buffer, static_cast<std::size_t>(n));
    return messages;
  }

 private:
  testsupport::TempDir dir_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace e2e
