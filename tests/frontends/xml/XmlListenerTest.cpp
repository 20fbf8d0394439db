// The listener and its pipeline through real loopback sockets, with test handlers and a
// slow mock encoder.
#include "frontends/xml/XmlListener.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <asio/error.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "DescriptorsUsedUp.h"
#include "LogCapture.h"
#include "LoopbackClient.h"
#include "frontends/xml/XmlKinds.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/DoorlockKind.h"
#include "protocol/DeviceWorker.h"

namespace {

using testsupport::Answer;
using testsupport::Closed;
using Client = testsupport::LoopbackClient;

// What a test's front end does with one request on the test's worker: the answer document it
// returns (empty: none) or an error it raises (the request ends without an answer).
using TWork = std::function<std::optional<std::string>(const std::string& request)>;

// A front end for the listener's tests: each request's work runs on the test's worker in its
// turn, as a device's operation does (QueueOperation), by the rules given; a request that
// waited too long is answered by `failed` without the work.
class TScriptedService : public TXmlKindService {
 public:
  TScriptedService(TDeviceWorker& worker, TWork work, bool keepOpen, TWork failed = {},
                   TQueueRules rules = {})
      : Worker_(worker),
        Work_(std::move(work)),
        Failed_(std::move(failed)),
        KeepOpen_(keepOpen),
        Rules_(std::move(rules)) {}

  void Serve(const std::string& request, std::function<bool()> wanted,
             std::function<void(TXmlReply)> done) override {
    struct TOutcome {
      TOutcomeResult Result = TOutcomeResult::Failed;
      std::string Error;
      std::optional<std::string> Answer;
    };
    auto taken = std::make_shared<bool>(false);
    TTakeUp takeUp;
    takeUp.Wanted = [taken, wanted] { return *taken = wanted(); };
    QueueOperation<TOutcome>(
        Worker_, Rules_,
        [this, request] {
          TOutcome outcome;
          outcome.Result = TOutcomeResult::Done;
          outcome.Answer = Work_(request);
          return outcome;
        },
        [this, request, taken, done](TOutcome outcome) {
          TXmlReply reply;
          reply.TakenUp = *taken;
          if (!outcome.Error.empty()) {
            reply.Error = true;
          } else if (reply.TakenUp) {
            reply.Document = outcome.Result == TOutcomeResult::Busy && Failed_ ? Failed_(request)
                                                                               : outcome.Answer;
            reply.KeepOpen = KeepOpen_;
            reply.Outcome = outcome.Result;
          }
          done(reply);
        },
        std::move(takeUp));
  }
  TFailedWrite FailedWrites() const override { return TFailedWrite::Dropped; }

 private:
  TDeviceWorker& Worker_;
  TWork Work_;
  TWork Failed_;
  bool KeepOpen_;
  TQueueRules Rules_;
};

// Answers every request with "<ok>" + the request.
std::optional<std::string> Echo(const std::string& request) {
  return "<ok>" + request;
}

int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

class XmlListenerTest : public ::testing::Test {
 protected:
  // Serves with `dispatch`; the listener's lines go to the test's log unless it has its own.
  void Start(TRequestDispatch dispatch, int writeTimeoutMs = TXmlListener::kWriteTimeoutMs) {
    if (dispatch.Log == nullptr) dispatch.Log = log_.File();
    server_ = std::make_unique<TXmlListener>(std::move(dispatch), poolThreads_, writeTimeoutMs);
    server_->SetListenRules(rules_);
    server_->Activate(0);
  }
  // Serves with a scripted front end on the test's worker; `writeFailed` is told why an
  // answer could not be delivered.
  void Start(TWork work, bool keepOpen, std::function<void(const std::string&)> writeFailed = {},
             int writeTimeoutMs = TXmlListener::kWriteTimeoutMs) {
    TRequestDispatch dispatch;
    TQueueRules rules;
    rules.Log = log_.File();
    dispatch.Service =
        std::make_shared<TScriptedService>(worker_, std::move(work), keepOpen, TWork{}, rules);
    dispatch.WriteFailed = std::move(writeFailed);
    Start(std::move(dispatch), writeTimeoutMs);
  }
  void StartEcho(bool keepOpen = false) { Start(Echo, keepOpen); }
  int port() const { return server_->Port(); }

  // Holds the device worker until released, as a card operation that takes its time; returns
  // once the worker is in it.
  std::shared_ptr<std::promise<void>> BlockWorker() {
    auto release = std::make_shared<std::promise<void>>();
    std::promise<void> entered;
    worker_.Post(
        [released = release->get_future().share(), &entered] {
          entered.set_value();
          released.wait();
        },
        {});
    entered.get_future().wait();
    return release;
  }
  // Waits until the worker has run everything queued so far.
  void DrainWorker() {
    worker_.Run([] {});
  }

  int poolThreads_ = 2;
  // Where the listener and the test's queue write their lines; each case takes what it wrote.
  testsupport::LogCapture log_;
  TListenRules rules_;
  TDeviceWorker worker_;
  std::unique_ptr<TXmlListener> server_;
};

TEST_F(XmlListenerTest, CutsRequestsAtTheZeroByteAndKeepsWhatFollowsForTheNext) {
  StartEcho(/*keepOpen=*/true);
  Client client(port());
  client.Send(std::string("first\0sec", 9));
  EXPECT_EQ(client.Read(), Answer("<ok>first"));
  client.Send(std::string("ond\0", 4));
  EXPECT_EQ(client.Read(), Answer("<ok>second"));
}

TEST_F(XmlListenerTest, ClosesAfterEachRequestUnlessKeptOpen) {
  StartEcho(/*keepOpen=*/false);
  Client client(port());
  client.Send(std::string("one\0two\0", 8));
  EXPECT_EQ(client.Read(), Answer("<ok>one"));
  EXPECT_EQ(client.Read(), Closed());
}

TEST_F(XmlListenerTest, RequestSizeLimitAndInvalidUtf8) {
  StartEcho();
  {
    Client client(port());
    const std::string request(TXmlListener::kMaxRequest, 'x');
    client.Send(request + '\0');
    EXPECT_EQ(client.Read(), Answer("<ok>" + request));
  }
  {
    Client client(port());
    client.Send(std::string(TXmlListener::kMaxRequest + 1, 'x') + '\0');
    EXPECT_EQ(client.Read(), Closed());  // closed without an answer
  }
  {
    Client client(port());
    client.Send(std::string("<a>\xD6\xD0</a>\0", 10));
    EXPECT_EQ(client.Read(), Answer("<ok>"));  // the handler got ""
  }
}

TEST_F(XmlListenerTest, AClientThatLeavesBeforeItsZeroByteIsNotHandled) {
  std::atomic<int> handled{0};
  Start(
      [&](const std::string&) -> std::optional<std::string> {
        ++handled;
        return std::nullopt;
      },
      false);
  {
    Client client(port());
    client.Send("<a type=\"ReadCard\"/>");
  }
  Client after(port());
  after.Send(std::string("x\0", 2));
  EXPECT_EQ(after.Read(), Closed());
  EXPECT_EQ(handled, 1);
}

TEST_F(XmlListenerTest, AHandlerErrorClosesTheConnectionAndTheServerGoesOn) {
  Start(
      [](const std::string& request) -> std::optional<std::string> {
        if (request == "bad") throw std::runtime_error("bad request");
        return std::nullopt;
      },
      true);
  Client client(port());
  client.Send(std::string("bad\0", 4));
  EXPECT_EQ(client.Read(), Closed());
  StartEcho();
  Client next(port());
  next.Send(std::string("good\0", 5));
  EXPECT_EQ(next.Read(), Answer("<ok>good"));
}

// Answers "flood" with far more than the socket buffers hold; echoes everything else.
std::optional<std::string> Flooding(const std::string& request) {
  if (request != "flood") return Echo(request);
  return std::string(64 << 20, 'x');
}

// A client that sends a request and never reads its answer holds its own connection, for at
// most the write time limit, and nobody else: the next client's request is answered while
// the stalled answer is still being delivered.
TEST_F(XmlListenerTest, AClientThatDoesNotReadHoldsOnlyItsOwnConnection) {
  for (const int timeoutMs : {60000, 300}) {
    SCOPED_TRACE(timeoutMs);
    auto failed = std::make_shared<std::promise<std::string>>();
    auto failure = failed->get_future();
    Start(
        Flooding, false, [failed](const std::string& text) { failed->set_value(text); }, timeoutMs);
    Client stuck(port());
    stuck.Send(std::string("flood\0", 6));
    // The other clients' requests reach the worker after the flood's answer was handed over.
    DrainWorker();
    for (int i = 0; i < 3; ++i) {
      Client other(port());
      other.Send(std::string("hello\0", 6));
      EXPECT_EQ(other.Read(), Answer("<ok>hello"));
    }
    if (timeoutMs == 300) {
      // Once the limit has passed the stalled connection is closed and the kind is told why.
      EXPECT_EQ(failure.get(),
                std::system_error(std::make_error_code(std::errc::timed_out)).what());
    } else {
      EXPECT_EQ(failure.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    }
    server_.reset();
  }
}

// When the system runs out of descriptors, accepting pauses between attempts instead of
// retrying at once, and a waiting client is served as soon as descriptors are free again.
TEST_F(XmlListenerTest, AcceptingPausesWhileDescriptorsRunOutAndResumesAfter) {
  StartEcho();
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(client, 0);
  auto used = std::make_unique<testsupport::DescriptorsUsedUp>(client);
  ASSERT_TRUE(used->Exhausted());

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The first failed attempt comes after the connect, and each further one after a full
  // pause: three take at least two pauses. A loop retrying at once makes them in
  // microseconds.
  const auto connected = std::chrono::steady_clock::now();
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  while (server_->AcceptBackoffs() < 3) std::this_thread::yield();
  EXPECT_GE(std::chrono::steady_clock::now() - connected,
            2 * std::chrono::milliseconds(TXmlListener::kAcceptBackoffMs));

  used.reset();
  ASSERT_EQ(send(client, "x\0", 2, MSG_NOSIGNAL), 2);
  std::string answer(6, '\0');
  ASSERT_EQ(recv(client, answer.data(), answer.size(), MSG_WAITALL), 6);
  EXPECT_EQ(answer, std::string("<ok>x\0", 6));
  close(client);
}

// The device worker hands each request's end back to the listener's threads; a listener that
// goes away right after its last request must not go while the worker still does so.
TEST_F(XmlListenerTest, AListenerCanGoRightAfterItsLastRequest) {
  for (int round = 0; round < 50; ++round) {
    StartEcho();
    Client client(port());
    client.Send(std::string("x\0", 2));
    ASSERT_EQ(client.Read(), Answer("<ok>x"));
    server_.reset();
  }
}

TEST_F(XmlListenerTest, ManyIdleConnectionsHoldNoThreads) {
  rules_.MaxPerClient = 0;  // all of them from the loopback address
  StartEcho();
  Client first(port());
  first.Send("");  // connected, idle
  while (server_->ConnectionCount() < 1) std::this_thread::yield();
  const int threadsWithOne = ThreadCount();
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

TEST_F(XmlListenerTest, DeactivateClosesEveryConnection) {
  StartEcho(/*keepOpen=*/true);
  Client a(port()), b(port());
  while (server_->ConnectionCount() < 2) std::this_thread::yield();
  EXPECT_TRUE(server_->Deactivate(5000));
  EXPECT_EQ(a.Read(), Closed());
  EXPECT_EQ(b.Read(), Closed());
  EXPECT_FALSE(Client(port()).Connected());
}

// A stop while a request runs on the device worker: the wait times out, idle connections are
// closed at once, the running request finishes and is answered, the requests queued behind
// it are dropped unhandled with their connections closed, and destruction waits for it all.
TEST_F(XmlListenerTest, AStopLetsTheRunningRequestFinishAndDropsTheQueued) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  std::atomic<int> handled{0};
  Start(
      [&](const std::string& request) {
        ++handled;
        if (request == "slow") {
          entered.set_value();
          released.wait();  // an encoder operation that takes its time
        }
        return Echo(request);
      },
      true);
  Client running(port());
  running.Send(std::string("slow\0", 5));
  entered.get_future().wait();
  std::vector<std::unique_ptr<Client>> queued;
  for (int i = 0; i < 3; ++i) {
    queued.push_back(std::make_unique<Client>(port()));
    queued.back()->Send(std::string("queued\0", 7));
  }
  Client idle(port());
  while (worker_.Waiting() < queued.size() || server_->ConnectionCount() < 5)
    std::this_thread::yield();

  EXPECT_FALSE(server_->Deactivate(300));
  EXPECT_EQ(idle.Read(), Closed());
  release.set_value();
  server_.reset();
  EXPECT_EQ(running.Read(), Answer("<ok>slow"));
  EXPECT_EQ(running.Read(), Closed());  // kept open no longer: the listener has stopped
  for (auto& client : queued) EXPECT_EQ(client->Read(), Closed());
  EXPECT_EQ(handled, 1);
}

TEST_F(XmlListenerTest, ABusyPortRaisesTheSystemsError) {
  StartEcho();
  TXmlListener second{TRequestDispatch{}};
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
  bool ReadCard(uint64_t& CardNo) override {
    if (busy_.exchange(true)) overlapped_ = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the encoder at work
    CardNo = ++calls_;
    busy_ = false;
    return true;
  }
  std::atomic<bool> busy_{false}, overlapped_{false};
  std::atomic<int64_t> calls_{0};
};

TEST_F(XmlListenerTest, EncoderWorkOfConcurrentClientsNeverOverlaps) {
  SlowDoorlock driver;
  const TSysOption settings("");
  TDeviceNeeds needs;
  needs.Settings = &settings;
  needs.Log = log_.File();
  TDoorlockDevice device(needs);
  device.Use(&driver);
  Start(XmlDispatchFor(DoorlockKindRow(), device, settings, log_.File()));
  constexpr int kClients = 20;
  std::vector<std::string> answers(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] {
      Client client(port());
      client.Send(std::string("<r type=\"ReadCard\"/>\0", 21));
      answers[i] = client.Read().document;
    });
  for (auto& t : clients) t.join();
  EXPECT_FALSE(driver.overlapped_);
  std::set<std::string> distinct;
  for (const auto& answer : answers) {
    EXPECT_NE(answer.find("<ResultCode>200</ResultCode>"), std::string::npos) << answer;
    distinct.insert(answer);
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kClients));  // each got its own card number
  // The dispatch asks the device after each request: the server and its work end before it.
  server_.reset();
  DrainWorker();
}

// Serves with "<ok>" + the request and answers one that waited too long with "<failed>" + the
// request, keeping the order of what it did in `done`; `rules` are the worker queue's.
TRequestDispatch Recording(TDeviceWorker& worker, std::vector<std::string>& done, std::mutex& mutex,
                           TQueueRules rules = {}) {
  const auto record = [&done, &mutex](const std::string& what) {
    std::lock_guard lock(mutex);
    done.push_back(what);
  };
  TRequestDispatch dispatch;
  dispatch.Service = std::make_shared<TScriptedService>(
      worker,
      [record](const std::string& request) {
        record("served " + request);
        return Echo(request);
      },
      false,
      [record](const std::string& request) {
        record("failed " + request);
        return std::optional<std::string>("<failed>" + request);
      },
      std::move(rules));
  return dispatch;
}

// A client socket of the test's own, to end a connection in a chosen way.
class RawClient {
 public:
  explicit RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  ~RawClient() {
    if (fd_ >= 0) close(fd_);
  }
  int LocalPort() const {
    sockaddr_in addr{};
    socklen_t size = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
    return ntohs(addr.sin_port);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void Close() {
    close(fd_);
    fd_ = -1;
  }
  // Ends the connection with a reset instead of an orderly close.
  void Reset() {
    const linger abort{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    Close();
  }
  void ShutdownWrite() { shutdown(fd_, SHUT_WR); }
  // Everything the server sends until it closes the connection.
  std::string ReadToEnd() {
    std::string all;
    char buffer[256];
    for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, 0)) > 0;)
      all.append(buffer, static_cast<size_t>(n));
    return all;
  }

 private:
  int fd_;
};

// The state of the server's end of a loopback connection (8: the client has closed its end;
// -1: gone, as after a reset).
int ServerEndState(int serverPort, int clientPort) {
  const std::optional<testsupport::TTcpEnd> end = testsupport::TcpEnd(serverPort, clientPort);
  return end ? end->State : -1;
}
constexpr int kCloseWait = 8;

// A client that closes or resets its connection while its request waits for the device has
// given up on it: the request is dropped before it reaches the handler, with one log line, and
// the connection closes. An end of stream counts even behind the bytes of a next request; a
// client that keeps its connection open is served, its next request sent ahead or not.
TEST_F(XmlListenerTest, ARequestWhoseClientLeftWhileItWaitedIsDropped) {
  std::vector<std::string> done;
  std::mutex doneMutex;
  Start(Recording(worker_, done, doneMutex));
  const std::string dropped = "客户端已断开连接，请求不再执行: \r\nerase";
  enum class Leave { kClose, kReset, kHalfCloseAfterNext, kStay, kStayWithNext };
  const struct {
    const char* name;
    Leave leave;
    bool served;
  } cases[] = {
      {"closed", Leave::kClose, false},
      {"reset", Leave::kReset, false},
      {"half-closed behind a next request", Leave::kHalfCloseAfterNext, false},
      {"open", Leave::kStay, true},
      {"open with a next request sent ahead", Leave::kStayWithNext, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Take();  // this case's lines only
    done.clear();
    auto release = BlockWorker();
    RawClient client(port());
    const int clientPort = client.LocalPort();
    const bool next = c.leave == Leave::kHalfCloseAfterNext || c.leave == Leave::kStayWithNext;
    client.Send(std::string("erase\0", 6) + (next ? "<next" : ""));
    while (worker_.Waiting() < 1) std::this_thread::yield();  // the request waits its turn
    switch (c.leave) {
      case Leave::kClose:
        client.Close();
        while (ServerEndState(port(), clientPort) != kCloseWait) std::this_thread::yield();
        break;
      case Leave::kReset:
        client.Reset();
        while (ServerEndState(port(), clientPort) != -1) std::this_thread::yield();
        break;
      case Leave::kHalfCloseAfterNext:
        client.ShutdownWrite();
        while (ServerEndState(port(), clientPort) != kCloseWait) std::this_thread::yield();
        break;
      case Leave::kStay:
      case Leave::kStayWithNext:
        break;
    }
    release->set_value();
    DrainWorker();
    if (c.served) {
      EXPECT_EQ(client.ReadToEnd(), std::string("<ok>erase\0", 10));
      EXPECT_EQ(done, std::vector<std::string>{"served erase"});
      EXPECT_TRUE(log_.Take().empty());
    } else {
      if (c.leave == Leave::kHalfCloseAfterNext) {
        EXPECT_EQ(client.ReadToEnd(), "");  // no answer
      }
      EXPECT_TRUE(done.empty());
      EXPECT_EQ(log_.Take(), std::vector<std::string>{dropped});
    }
    while (server_->ConnectionCount() > 0) std::this_thread::yield();
  }
}

// A request that waited longer than the limit for the device is answered at once as failed,
// without the device; one that waited the limit or less is served. The clock is the test's.
TEST_F(XmlListenerTest, ARequestThatWaitedTooLongIsAnsweredAsFailed) {
  std::atomic<int> now{0};
  TQueueRules queue;
  queue.Clock = [&now] {
    return std::chrono::steady_clock::time_point(std::chrono::seconds(now.load()));
  };
  std::vector<std::string> done;
  std::mutex doneMutex;
  const struct {
    int timeout;
    std::vector<std::string> done;
    std::vector<std::string> log;
  } cases[] = {
      // Queued at 0, 1 and 5, taken up at 16.
      {15, {"failed a", "served b", "served c"}, {"请求等待设备超过15秒，不再执行，答复失败"}},
      {0, {"served a", "served b", "served c"}, {}},  // no limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeout);
    log_.Take();  // this case's lines only
    done.clear();
    now = 0;
    queue.Limit = std::chrono::seconds(c.timeout);
    queue.Log = log_.File();
    Start(Recording(worker_, done, doneMutex, queue));
    auto release = BlockWorker();
    std::vector<std::unique_ptr<Client>> clients;
    const std::pair<const char*, int> queued[] = {{"a", 0}, {"b", 1}, {"c", 5}};
    for (const auto& [request, at] : queued) {
      now = at;
      clients.push_back(std::make_unique<Client>(port()));
      clients.back()->Send(std::string(request) + '\0');
      while (worker_.Waiting() < clients.size()) std::this_thread::yield();
    }
    now = 16;
    release->set_value();
    EXPECT_EQ(clients[0]->Read(), Answer(c.timeout > 0 ? "<failed>a" : "<ok>a"));
    EXPECT_EQ(clients[1]->Read(), Answer("<ok>b"));
    EXPECT_EQ(clients[2]->Read(), Answer("<ok>c"));
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(log_.Take(), c.log);
    server_.reset();
  }
}

// A request that waits for the device when the stop begins is dropped, also while its
// connection has not been closed yet (here the listener's one thread is held up, so the
// closes the stop asks for have not run).
TEST_F(XmlListenerTest, ARequestQueuedBeforeAStopIsNotRunAfterIt) {
  poolThreads_ = 1;
  std::vector<std::string> done;
  std::mutex doneMutex;
  std::atomic<int> served{0};
  std::promise<void> holding;
  std::promise<void> letGo;
  std::shared_future<void> let = letGo.get_future().share();
  // The second request, as it arrives, holds the listener's thread.
  class THolding : public TXmlKindService {
   public:
    THolding(TRequestDispatch recording, std::atomic<int>& served, std::promise<void>& holding,
             std::shared_future<void> let)
        : Recording_(std::move(recording)), Served_(served), Holding_(holding), Let_(let) {}
    void Serve(const std::string& request, std::function<bool()> wanted,
               std::function<void(TXmlReply)> done) override {
      if (++Served_ == 2) {
        Holding_.set_value();
        Let_.wait();
      }
      Recording_.Service->Serve(request, std::move(wanted), std::move(done));
    }
    TFailedWrite FailedWrites() const override { return TFailedWrite::Dropped; }

   private:
    TRequestDispatch Recording_;
    std::atomic<int>& Served_;
    std::promise<void>& Holding_;
    std::shared_future<void> Let_;
  };
  TRequestDispatch dispatch;
  dispatch.Service =
      std::make_shared<THolding>(Recording(worker_, done, doneMutex), served, holding, let);
  Start(std::move(dispatch));
  auto release = BlockWorker();
  Client queued(port());
  queued.Send(std::string("queued\0", 7));
  Client other(port());
  while (worker_.Waiting() < 1) std::this_thread::yield();
  Client holder(port());
  holder.Send(std::string("held\0", 5));
  holding.get_future().wait();

  EXPECT_FALSE(server_->Deactivate(0));
  release->set_value();
  DrainWorker();
  EXPECT_TRUE(done.empty()) << done.front();
  letGo.set_value();
  server_.reset();
  EXPECT_EQ(queued.Read(), Closed());
}

// A stop while a request runs: its answer, not yet taken by a client that does not read, can't
// be delivered once the connection closes, and the kind is told so.
TEST_F(XmlListenerTest, AnAnswerCutOffByAStopIsReportedToTheKind) {
  auto failed = std::make_shared<std::promise<std::string>>();
  std::promise<void> entered;
  std::promise<void> finish;
  std::shared_future<void> finished = finish.get_future().share();
  Start(
      [&](const std::string& request) {
        entered.set_value();
        finished.wait();
        return Flooding(request);
      },
      false, [failed](const std::string& text) { failed->set_value(text); });
  Client stuck(port());
  stuck.Send(std::string("flood\0", 6));
  entered.get_future().wait();
  EXPECT_FALSE(server_->Deactivate(0));
  finish.set_value();
  server_.reset();
  auto failure = failed->get_future();
  ASSERT_EQ(failure.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(failure.get(), std::system_error(asio::error::operation_aborted).what());
}

// Whether this machine can listen on and connect to the IPv6 loopback address.
bool HasIpv6Loopback() {
  const int fd = socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return bound;
}

// The listening address and the allow-list decide who is served: a peer the list does not
// allow is closed unanswered, before its request is read; an address not listened on takes
// no connection. IPv4 peers of the dual-stack default count as IPv4.
TEST_F(XmlListenerTest, TheListenAddressAndTheAllowedClientsDecideWhoIsServed) {
  enum class End { kServed, kRefused, kNotListening };
  const struct {
    const char* address;
    const char* allowed;
    const char* to;
    const char* from;
    End end;
  } cases[] = {
      {"", "", "127.0.0.1", "", End::kServed},
      {"", "", "::1", "", End::kServed},
      {"", "127.0.0.1", "127.0.0.1", "", End::kServed},
      {"", "10.0.0.0/8, ::1", "127.0.0.1", "", End::kRefused},
      {"", "10.0.0.0/8, ::1", "::1", "", End::kServed},
      {"", "127.0.0.0/8", "127.0.0.1", "127.0.0.2", End::kServed},
      {"", "127.0.0.2", "127.0.0.1", "127.0.0.1", End::kRefused},
      {"", "127.0.0.2", "127.0.0.1", "127.0.0.2", End::kServed},
      {"", "::1", "127.0.0.1", "", End::kRefused},
      {"", "127.0.0.1", "::1", "", End::kRefused},
      {"", "::ffff:127.0.0.0/104", "127.0.0.1", "", End::kServed},
      {"127.0.0.1", "", "127.0.0.1", "", End::kServed},
      {"127.0.0.1", "", "127.0.0.2", "", End::kNotListening},
      {"127.0.0.1", "", "::1", "", End::kNotListening},
      {"127.0.0.2", "127.0.0.0/8", "127.0.0.2", "", End::kServed},
      {"::1", "", "::1", "", End::kServed},
      {"::1", "", "127.0.0.1", "", End::kNotListening},
  };
  const bool ipv6 = HasIpv6Loopback();
  int skipped = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("ListenAddress=") + c.address + " AllowedClients=" + c.allowed +
                 ", to " + c.to + " from " + (*c.from ? c.from : "any"));
    const auto v6 = [](const char* text) {
      return std::string_view(text).find(':') != std::string_view::npos;
    };
    if (!ipv6 && (v6(c.address) || v6(c.to))) {
      ++skipped;
      continue;
    }
    log_.Take();  // this case's lines only
    rules_.Address = c.address;
    rules_.Allowed = TAllowedClients(c.allowed);
    StartEcho();
    Client client(port(), c.to, c.from);
    if (c.end == End::kNotListening) {
      EXPECT_FALSE(client.Connected());
    } else {
      ASSERT_TRUE(client.Connected());
      client.Send(std::string("hi\0", 3));
      if (c.end == End::kServed) {
        EXPECT_EQ(client.Read(), Answer("<ok>hi"));
        EXPECT_TRUE(log_.Take().empty());
      } else {
        EXPECT_EQ(client.Read(), Closed());
        const std::string peer = *c.from ? c.from : c.to;
        EXPECT_EQ(log_.Take(),
                  std::vector<std::string>{"拒绝来自 " + peer +
                                           " 的连接: 不在 AllowedClients 允许的地址之内"});
      }
    }
    server_.reset();
  }
  if (skipped > 0) GTEST_SKIP() << skipped << " cases over IPv6 not run: no IPv6 loopback here";
}

// Refusals are logged one line a minute in all, whichever peer: the next line, and the
// listener's stop, give the count of those not written. The clock is the test's.
TEST_F(XmlListenerTest, RefusalsAreLoggedOnceAMinuteInAllWithTheCountNotWritten) {
  std::atomic<int> now{0};
  rules_.Now = [&now] {
    return std::chrono::steady_clock::time_point(std::chrono::seconds(now.load()));
  };
  rules_.Allowed = TAllowedClients("10.0.0.0/8");
  StartEcho();
  const std::pair<int, const char*> attempts[] = {
      {0, "127.0.0.1"},  {30, "127.0.0.1"}, {30, "127.0.0.2"}, {59, "127.0.0.3"},
      {60, "127.0.0.2"}, {61, "127.0.0.1"}, {90, "127.0.0.2"}};
  for (const auto& [at, from] : attempts) {
    now = at;
    Client client(port(), "127.0.0.1", from);
    client.Send(std::string("hi\0", 3));
    EXPECT_EQ(client.Read(), Closed()) << from << " at " << at;
  }
  server_.reset();
  const auto line = [](const std::string& peer) {
    return "拒绝来自 " + peer + " 的连接: 不在 AllowedClients 允许的地址之内";
  };
  EXPECT_EQ(log_.Take(),
            (std::vector<std::string>{line("127.0.0.1"),
                                      line("127.0.0.2") + " (此前另有 3 次拒绝连接未记录)",
                                      "另有 2 次拒绝连接未记录"}));
}

// A peer holds MaxPerClient connections at most: one more closes the peer's oldest idle one
// (waiting for a request), or is refused when none is idle; other peers have their own.
TEST_F(XmlListenerTest, APeerPastItsCapLosesItsOldestIdleConnectionOrIsRefused) {
  rules_.MaxPerClient = 2;
  StartEcho(/*keepOpen=*/true);
  Client oldest(port());
  Client served(port());
  served.Send(std::string("one\0", 4));
  EXPECT_EQ(served.Read(), Answer("<ok>one"));
  Client newer(port());
  newer.Send(std::string("two\0", 4));
  EXPECT_EQ(newer.Read(), Answer("<ok>two"));
  EXPECT_EQ(oldest.Read(), Closed());

  // Both requests under way: none of the peer's connections is idle.
  auto release = BlockWorker();
  served.Send(std::string("three\0", 6));
  newer.Send(std::string("four\0", 5));
  while (worker_.Waiting() < 2) std::this_thread::yield();
  Client refused(port());
  EXPECT_EQ(refused.Read(), Closed());
  Client otherPeer(port(), "127.0.0.1", "127.0.0.2");
  otherPeer.Send(std::string("five\0", 5));
  release->set_value();
  EXPECT_EQ(served.Read(), Answer("<ok>three"));
  EXPECT_EQ(newer.Read(), Answer("<ok>four"));
  EXPECT_EQ(otherPeer.Read(), Answer("<ok>five"));
  EXPECT_EQ(log_.Take(),
            std::vector<std::string>{
                "拒绝来自 127.0.0.1 的连接: 已有 2 个连接且都不空闲 (MaxConnectionsPerClient)"});
}

// A request that has started and then sees no byte for the idle limit ends its connection,
// unanswered, with one log line; one whose bytes keep coming, a connection that waits between
// requests and a request under no limit are waited for.
TEST_F(XmlListenerTest, ARequestThatStopsHalfWayEndsAfterTheIdleLimit) {
  enum class Step { kSend, kAnswer, kClosed, kQuiet };
  using namespace std::chrono_literals;
  const std::string idleLine = "请求在0.3秒内没有收完，连接已关闭，不作答复: 127.0.0.1";
  const struct {
    const char* name;
    std::chrono::milliseconds limit;
    std::vector<std::pair<Step, std::string>> steps;
    bool logged;
  } cases[] = {
      {"half a request", 300ms, {{Step::kSend, "<a type="}, {Step::kClosed, ""}}, true},
      {"a next request begun behind the first",
       300ms,
       {{Step::kSend, std::string("first\0sec", 9)},
        {Step::kAnswer, "<ok>first"},
        {Step::kClosed, ""}},
       true},
      {"kept open between requests",
       300ms,
       {{Step::kSend, std::string("first\0", 6)},
        {Step::kAnswer, "<ok>first"},
        {Step::kQuiet, ""},
        {Step::kSend, std::string("second\0", 7)},
        {Step::kAnswer, "<ok>second"}},
       false},
      {"no limit",
       0ms,
       {{Step::kSend, "<a"},
        {Step::kQuiet, ""},
        {Step::kSend, std::string("/>\0", 3)},
        {Step::kAnswer, "<ok><a/>"}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Take();  // this case's lines only
    rules_.RequestIdle = c.limit;
    StartEcho(/*keepOpen=*/true);
    Client client(port());
    for (const auto& [step, bytes] : c.steps) {
      switch (step) {
        case Step::kSend:
          client.Send(bytes);
          break;
        case Step::kAnswer:
          EXPECT_EQ(client.Read(), Answer(bytes));
          break;
        case Step::kClosed:
          EXPECT_EQ(client.Read(), Closed());
          break;
        case Step::kQuiet:
          // Three times the limit without a byte either way: still open.
          EXPECT_EQ(client.Read(900).end, testsupport::Reply::End::kTimeout);
          break;
      }
    }
    EXPECT_EQ(log_.Take(),
              c.logged ? std::vector<std::string>{idleLine} : std::vector<std::string>{});
    server_.reset();
  }
}

// The limit counts from the request's first byte, not from its last: a request that comes a
// byte at a time, each well within the limit, ends at the limit all the same.
TEST_F(XmlListenerTest, ARequestThatTricklesInEndsAtTheLimitFromItsFirstByte) {
  rules_.RequestIdle = std::chrono::milliseconds(600);
  StartEcho();
  Client client(port());
  const std::string request = "<slowly-but-never-done/>";
  testsupport::Reply reply;
  size_t sent = 0;
  while (sent < request.size()) {
    client.Send(request.substr(sent++, 1));
    // A pause well under the limit.
    reply = client.Read(150);
    if (reply.end != testsupport::Reply::End::kTimeout) break;
  }
  EXPECT_EQ(reply, Closed());
  EXPECT_LT(sent, request.size());
  EXPECT_EQ(log_.Take(),
            std::vector<std::string>{"请求在0.6秒内没有收完，连接已关闭，不作答复: 127.0.0.1"});
}

// A request that ends early, its client gone half way or its bytes past the size limit, takes
// its reception limit with it: no line about the limit comes later, and the stop does not wait
// for the limit to pass.
TEST_F(XmlListenerTest, ARequestThatEndsEarlyLeavesNoLimitBehind) {
  using namespace std::chrono_literals;
  rules_.RequestIdle = 10s;
  const struct {
    const char* name;
    // Sent behind a whole first request, so that the server holds them once it answers it.
    std::string rest;
    bool serverCloses;
  } cases[] = {
      {"the client leaves half way", "<a type=", false},
      {"too long", std::string(TXmlListener::kMaxRequest + 1, 'x'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Take();  // this case's lines only
    StartEcho(/*keepOpen=*/true);
    {
      Client client(port());
      client.Send(std::string("first\0", 6) + c.rest);
      EXPECT_EQ(client.Read(), Answer("<ok>first"));
      if (c.serverCloses) {
        EXPECT_EQ(client.Read(), Closed());
      }
    }
    while (server_->ConnectionCount() > 0) std::this_thread::yield();
    auto stopped = std::async(std::launch::async, [this] { server_.reset(); });
    EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
    stopped.wait();
    EXPECT_EQ(log_.Take(), std::vector<std::string>{});
  }
}

}  // namespace
