// A PMS-side stand-in for the client's tests: a loopback listener that answers once.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

namespace clienttest {

// A listening socket on a free loopback port; it accepts only when asked to.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 4);
  }
  ~Listener() { close(fd_); }

  int Port() const { return port_; }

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
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace clienttest
