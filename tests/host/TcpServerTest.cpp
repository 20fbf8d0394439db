// The listener and its pipeline through real loopback sockets, with test handlers and a
// slow mock encoder.
#include "host/TcpServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "LoopbackClient.h"
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "driver/BaseDoorlockUnit.h"
#include "host/RequestDispatch.h"
#include "protocol/DeviceWorker.h"

namespace {

using testsupport::Answer;
using testsupport::Closed;
using Client = testsupport::LoopbackClient;

// Answers every request with "<ok>" + the request + its 0 byte.
class EchoHandler : public TMessageHandler {
 public:
  void HandleRequest(TConnection& connection, const std::string& request) override {
    // The 0 byte is added as a string of length one, since a "\0" literal would count as empty and
    // add nothing.
    connection.Write("<ok>" + request + std::string(1, '\0'));
  }
};

// Counts this process's threads from the entries Linux keeps under /proc, leaving out "." and
// "..". Gives 0 if the directory can't be opened.
int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

// Runs one server at a time on a shared device worker. The server is declared last, so it goes
// before the worker it uses.
class TcpServerTest : public ::testing::Test {
 protected:
  // Port 0 lets the system choose a free port, which port() then tells, so tests don't clash over
  // a fixed number. A second call replaces the server of the first.
  void Start(TRequestDispatch dispatch, int writeTimeoutMs = TTCPServer::kWriteTimeoutMs) {
    server_ = std::make_unique<TTCPServer>(std::move(dispatch), worker_, 2, writeTimeoutMs);
    server_->Activate(0);
  }
  void StartEcho(bool keepOpen = false) {
    // The dispatch pairs a maker of handlers with the rule for keeping connections open. The flag
    // is captured by value because the rule is asked long after this call has returned.
    Start({[] { return std::make_unique<EchoHandler>(); }, [keepOpen] { return keepOpen; }});
  }
  int port() const { return server_->Port(); }

  TDeviceWorker worker_;
  std::unique_ptr<TTCPServer> server_;
};

TEST_F(TcpServerTest, CutsRequestsAtTheZeroByteAndKeepsWhatFollowsForTheNext) {
  StartEcho(/*keepOpen=*/true);
  Client client(port());
  // The length is given because the text holds a 0 byte: 5 + 1 + 3 = 9. "first" is answered at
  // once, while "sec" waits and becomes "second" when "ond" and its 0 byte arrive.
  client.Send(std::string("first\0sec", 9));
  EXPECT_EQ(client.Read(), Answer("<ok>first"));
  client.Send(std::string("ond\0", 4));
  EXPECT_EQ(client.Read(), Answer("<ok>second"));
}

TEST_F(TcpServerTest, ClosesAfterEachRequestUnlessKeptOpen) {
  StartEcho(/*keepOpen=*/false);
  Client client(port());
  // Both requests arrive together, yet only the first is answered; the second is dropped with the
  // connection.
  client.Send(std::string("one\0two\0", 8));
  EXPECT_EQ(client.Read(), Answer("<ok>one"));
  EXPECT_EQ(client.Read(), Closed());
}

TEST_F(TcpServerTest, RequestSizeLimitAndInvalidUtf8) {
  StartEcho();
  {
    Client client(port());
    // The limit doesn't count the 0 byte: exactly kMaxRequest bytes pass, one more closes the
    // connection.
    const std::string request(TTCPServer::kMaxRequest, 'x');
    client.Send(request + '\0');
    EXPECT_EQ(client.Read(), Answer("<ok>" + request));
  }
  {
    Client client(port());
    client.Send(std::string(TTCPServer::kMaxRequest + 1, 'x') + '\0');
    EXPECT_EQ(client.Read(), Closed());  // closed without an answer
  }
  {
    Client client(port());
    // D6 opens a two-byte UTF-8 character but D0 can't continue it, so the whole request is
    // replaced by an empty one and still handled.
    client.Send(std::string("<a>\xD6\xD0</a>\0", 10));
    EXPECT_EQ(client.Read(), Answer("<ok>"));  // the handler got ""
  }
}

TEST_F(TcpServerTest, AClientThatLeavesBeforeItsZeroByteIsNotHandled) {
  std::atomic<int> handled{0};
  struct Counting : TMessageHandler {
    // The count lives outside the handler, as each handler comes fresh from the dispatch.
    std::atomic<int>& count;
    explicit Counting(std::atomic<int>& c) : count(c) {}
    void HandleRequest(TConnection&, const std::string&) override { ++count; }
  };
  Start({[&] { return std::make_unique<Counting>(handled); }, [] { return false; }});
  {
    Client client(port());
    client.Send("<a type=\"ReadCard\"/>");
  }
  Client after(port());
  after.Send(std::string("x\0", 2));
  // Counting writes no answer, so the close tells that this request has been handled. Only then is
  // the count certain: 1 for this client, 0 for the one that left.
  EXPECT_EQ(after.Read(), Closed());
  EXPECT_EQ(handled, 1);
}

TEST_F(TcpServerTest, AHandlerErrorClosesTheConnectionAndTheServerGoesOn) {
  struct Failing : TMessageHandler {
    void HandleRequest(TConnection&, const std::string& request) override {
      if (request == "bad") throw std::runtime_error("bad request");
      connection_ok_ = true;
    }
    bool connection_ok_ = false;
  };
  // Connections are kept open here, so only the handler's error can explain the close.
  Start({[] { return std::make_unique<Failing>(); }, [] { return true; }});
  Client client(port());
  client.Send(std::string("bad\0", 4));
  EXPECT_EQ(client.Read(), Closed());
  // This is a new server on the same worker, so its answer shows that the worker still takes
  // requests after the error.
  StartEcho();
  Client next(port());
  next.Send(std::string("good\0", 5));
  EXPECT_EQ(next.Read(), Answer("<ok>good"));
}

TEST_F(TcpServerTest, AResponseWriteThatCannotCompleteFailsAndFreesTheWorker) {
  std::atomic<bool> writeFailed{false};
  std::promise<void> flooding;
  struct Flooding : TMessageHandler {
    std::atomic<bool>& failed;
    std::promise<void>& started;
    Flooding(std::atomic<bool>& f, std::promise<void>& s) : failed(f), started(s) {}
    void HandleRequest(TConnection& connection, const std::string& request) override {
      if (request != "flood") return connection.Write("<ok>" + request + '\0');
      started.set_value();
      try {
        // 64 << 20 is 64 MiB. As the client doesn't read, the write gets stuck and has to end by
        // the 300 ms limit set below.
        connection.Write(std::string(64 << 20, 'x'));  // far more than the socket buffers
      } catch (const std::exception&) {
        failed = true;
      }
    }
  };
  Start({[&] { return std::make_unique<Flooding>(writeFailed, flooding); }, [] { return false; }},
        /*writeTimeoutMs=*/300);
  Client stuck(port());
  stuck.Send(std::string("flood\0", 6));  // and never reads
  // The other client's request comes after the flood on the worker, not before it.
  flooding.get_future().wait();
  Client other(port());
  other.Send(std::string("hello\0", 6));
  EXPECT_EQ(other.Read(), Answer("<ok>hello"));
  // Certain by now: the worker takes one request after another, so "hello" was answered only after
  // the flood had failed.
  EXPECT_TRUE(writeFailed);
}

TEST_F(TcpServerTest, ManyIdleConnectionsHoldNoThreads) {
  StartEcho();
  Client first(port());
  first.Send("");  // connected, idle
  while (server_->ConnectionCount() < 1) std::this_thread::yield();
  // The baseline is taken with one connection already accepted, so threads started for the first
  // one don't count as growth.
  const int threadsWithOne = ThreadCount();
  // Keeps the clients alive; dropping them would close the connections the test wants idle.
  std::vector<std::unique_ptr<Client>> idle;
  for (size_t i = 0; i < 1000; ++i) {
    idle.push_back(std::make_unique<Client>(port()));
    ASSERT_TRUE(idle.back()->Connected());
    // One at a time, as the backlog of 15 would drop a burst of a thousand.
    while (server_->ConnectionCount() < i + 2) std::this_thread::yield();
  }
  EXPECT_EQ(ThreadCount(), threadsWithOne);
  Client fresh(port());
  fresh.Send(std::string("now\0", 4));
  EXPECT_EQ(fresh.Read(), Answer("<ok>now"));
}

TEST_F(TcpServerTest, DeactivateClosesEveryConnection) {
  StartEcho(/*keepOpen=*/true);
  Client a(port()), b(port());
  while (server_->ConnectionCount() < 2) std::this_thread::yield();
  // True means that everything ended within the 5000 ms allowed.
  EXPECT_TRUE(server_->Deactivate(5000));
  EXPECT_EQ(a.Read(), Closed());
  EXPECT_EQ(b.Read(), Closed());
  EXPECT_FALSE(Client(port()).Connected());
}

TEST_F(TcpServerTest, StoppingDuringSlowRequestWorkTimesOutThenWaitsForIt) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  struct Blocking : TMessageHandler {
    // A shared future, so the test and the handler can each hold a copy of it.
    std::shared_future<void> released;
    std::promise<void>* entered;
    void HandleRequest(TConnection& connection, const std::string&) override {
      entered->set_value();
      released.wait();  // an encoder operation that takes its time
      connection.Write(std::string("late\0", 5));
    }
  };
  Start({[&] {
           auto handler = std::make_unique<Blocking>();
           handler->released = released;
           handler->entered = &entered;
           return handler;
         },
         [] { return false; }});
  Client client(port());
  client.Send(std::string("x\0", 2));
  // Makes sure that the request is inside the handler; otherwise Deactivate could find nothing to
  // wait for.
  entered.get_future().wait();
  // The handler is still held, so the 300 ms run out and the answer is false.
  EXPECT_FALSE(server_->Deactivate(300));
  // Must come before the reset, which waits for the handler and would otherwise never return.
  release.set_value();
  server_.reset();  // returns once the request work has ended
  // The handler did write "late", but the connection was already given up, so the client sees just
  // the close.
  EXPECT_EQ(client.Read(), Closed());
}

TEST_F(TcpServerTest, ABusyPortRaisesTheSystemsError) {
  StartEcho();
  // Any dispatch would do, since this server never gets as far as a request.
  TTCPServer second(DispatchForKind(1), worker_);
  try {
    second.Activate(port());
    FAIL() << "bound a port that is in use";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(second.Active());
}

// A mock encoder whose read takes 200 ms and notices any overlap.
class SlowDoorlock : public TBaseDoorlock {
 public:
  bool ReadCard(int64_t& CardNo) override {
    // exchange returns the previous value: true means that another read hasn't finished yet.
    if (busy_.exchange(true)) overlapped_ = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the encoder at work
    // Each read gives a new number, so no two clients can rightly get the same answer.
    CardNo = ++calls_;
    busy_ = false;
    return true;
  }
  std::atomic<bool> busy_{false}, overlapped_{false};
  std::atomic<int64_t> calls_{0};
};

TEST_F(TcpServerTest, EncoderWorkOfConcurrentClientsNeverOverlaps) {
  SlowDoorlock driver;
  // Set before the server starts, since the handlers for kind 1 reach the encoder through this
  // global.
  DoorlockDriver = &driver;
  Start(DispatchForKind(1));
  constexpr int kClients = 20;
  // Sized in advance, so each thread writes to its own element and nothing moves while they run.
  std::vector<std::string> answers(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] {
      Client client(port());
      client.Send(std::string("<r type=\"ReadCard\"/>\0", 21));
      answers[i] = client.Read().document;
    });
  for (auto& t : clients) t.join();
  // Cleared after all clients are done, because the driver is local and is destroyed before the
  // fixture's server.
  DoorlockDriver = nullptr;
  EXPECT_FALSE(driver.overlapped_);
  std::set<std::string> distinct;
  for (const auto& answer : answers) {
    EXPECT_NE(answer.find("<ResultCode>200</ResultCode>"), std::string::npos) << answer;
    distinct.insert(answer);
  }
  // Twenty different answers mean twenty separate reads, which take at least 20 x 200 ms = 4 s one
  // after another.
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kClients));  // each got its own card number
}

}  // namespace
