// A PMS-side stand-in for the client's tests: a loopback listener that answers once.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

namespace clienttest {

// A listening socket on a free loopback port (127.0.0.1, or ::1 alone); it accepts only when
// asked to.
class Listener {
 public:
  enum class Family { kIpv4, kIpv6 };

  explicit Listener(Family family = Family::kIpv4) {
    if (family == Family::kIpv6) {
      fd_ = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const int only = 1;
      setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
      sockaddr_in6 addr{};
      addr.sin6_family = AF_INET6;
      addr.sin6_addr = in6addr_loopback;
      Bind(reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      port_ = ntohs(addr.sin6_port);
    } else {
      fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      Bind(reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      port_ = ntohs(addr.sin_port);
    }
    listen(fd_, 4);
  }
  ~Listener() { close(fd_); }

  int Port() const { return port_; }

  // Wakes a ServeOnce still waiting for a client that will never come (its request is then
  // empty), so that a test whose client did not connect fails instead of waiting for ever.
  void StopWaiting() { shutdown(fd_, SHUT_RDWR); }

  // Accepts one connection on a thread, reads the request up to its 0 byte, hands it on and
  // then writes `reply` (nothing when empty) and closes.
  std::future<std::string> ServeOnce(std::string reply) {
    return std::async(std::launch::async, [this, reply = std::move(reply)] {
      const int connection = accept(fd_, nullptr, nullptr);
      std::string request;
      char c;
      while (read(connection, &c, 1) == 1) {
        request += c;
        if (c == '\0') break;
      }
      for (char piece : reply) send(connection, &piece, 1, MSG_NOSIGNAL);
      close(connection);
      return request;
    });
  }

 private:
  // Binds to the address's port 0 and reads back the port the system chose into it.
  void Bind(sockaddr* addr, socklen_t length) {
    bind(fd_, addr, length);
    getsockname(fd_, addr, &length);
  }

  int fd_ = -1;
  int port_ = 0;
};

}  // namespace clienttest
