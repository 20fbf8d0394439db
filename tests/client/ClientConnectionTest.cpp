/*
 * Runs Exchange against a Listener in the same process and checks which end it reports: an answer,
 * a connection that brought none, or no connection at all. Where the listener serves, the future
 * from ServeOnce gives back the request it read.
 */
#include "client/ClientConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "AnswerListener.h"
#include "TestSupport.h"

namespace {

using clienttest::Listener;

using namespace std::chrono_literals;

TEST(ClientConnection, AnswerIsTheBytesBeforeTheZeroByte) {
  Listener listener;
  // The length is given because a string built from the bare literal would stop at the zero byte:
  // 8 bytes of answer, the zero, then 4 that must not reach Document.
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
  // This test waits its limit out, hence 100ms instead of 30s.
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
