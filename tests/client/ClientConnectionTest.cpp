#include "client/ClientConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "TestSupport.h"

namespace {

using namespace std::chrono_literals;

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

TEST(ClientConnection, AnswerIsTheBytesBeforeTheZeroByte) {
  Listener listener;
  auto request = listener.ServeOnce(std::string("<A>1</A>\0<B/>", 13));
  const TExchange exchange = Exchange("127.0.0.1", listener.Port(), "<R type=\"x\"/>", 30s);
  EXPECT_EQ(exchange.Outcome, TExchange::End::kAnswer) << exchange.Error;
  EXPECT_EQ(exchange.Document, "<A>1</A>");
  EXPECT_EQ(request.get(), std::string("<R type=\"x\"/>\0", 14));
}

TEST(ClientConnection, CloseWithoutAnswerIsNoAnswer) {
  Listener listener;
  auto request = listener.ServeOnce("");
  const TExchange exchange = Exchange("localhost", listener.Port(), "<R/>", 30s);
  EXPECT_EQ(exchange.Outcome, TExchange::End::kNoAnswer);
  EXPECT_EQ(exchange.Error, "the server closed the connection");
  request.get();
}

TEST(ClientConnection, ListenerThatNeverAnswersRunsOutOfTime) {
  // The connection completes in the listener's backlog; nobody ever reads it.
  Listener listener;
  const TExchange exchange = Exchange("127.0.0.1", listener.Port(), "<R/>", 100ms);
  EXPECT_EQ(exchange.Outcome, TExchange::End::kNoAnswer);
  EXPECT_EQ(exchange.Error, "no answer in time");
}

TEST(ClientConnection, NobodyListeningIsNoConnection) {
  const TExchange exchange = Exchange("127.0.0.1", testsupport::FreePort(), "<R/>", 30s);
  EXPECT_EQ(exchange.Outcome, TExchange::End::kNoConnection);
  EXPECT_FALSE(exchange.Error.empty());
}

}  // namespace
