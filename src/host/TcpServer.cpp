#include "host/TcpServer.h"

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#ifndef _WIN32
#include <poll.h>
#endif
#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "host/PeerConnections.h"
#include "host/RefusalLog.h"
#include "log/LogFileUnit.h"
#include "protocol/DeviceWorker.h"
#include "protocol/QueueWait.h"
#include "text/Utf8.h"

using asio::ip::tcp;

namespace {

// One accepted connection: its socket, and what the device worker and the connection's
// strand share about it.
struct TLink {
  explicit TLink(tcp::socket socket) : Socket(std::move(socket)) {}

  // Closes the socket once; the caller holds Mutex.
  void CloseLocked() {
    if (Closed) return;
    Closed = true;
    asio::error_code ignored;
    Socket.shutdown(tcp::socket::shutdown_both, ignored);
    Socket.close(ignored);
  }
  void Close() {
    std::lock_guard lock(Mutex);
    CloseLocked();
  }

  tcp::socket Socket;
  // The peer's address, for the log.
  std::string Peer;
  // Its entry in the table of each peer's connections.
  TPeerConnections::TId Id = 0;
  // Guards the fields below and every close of the socket.
  std::mutex Mutex;
  bool Closed = false;
  // While the request work runs on the device worker: a stop lets it finish instead of
  // closing the connection under it.
  bool Busy = false;
  // Closed to make room for a newer connection of its peer.
  bool Evicted = false;
  // Response bytes that the socket did not take at once; the connection's strand delivers
  // them after the request work.
  std::string Pending;
};

// The handlers' view of a connection. Called on the device worker: writes what the socket
// takes at once and leaves the rest to the connection, so the worker never waits on a
// client.
class TSocketConnection : public TConnection {
 public:
  explicit TSocketConnection(TLink& link) : Link_(link) {}

  void Write(const std::string& bytes) override {
    std::lock_guard lock(Link_.Mutex);
    if (Link_.Closed) throw std::system_error(asio::error::not_connected);
    if (!Link_.Pending.empty()) {
      Link_.Pending += bytes;
      return;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
      asio::error_code ec;
      sent += Link_.Socket.write_some(asio::buffer(bytes.data() + sent, bytes.size() - sent), ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) break;
      if (ec == asio::error::interrupted) continue;
      if (ec) throw std::system_error(ec);
    }
    Link_.Pending.assign(bytes, sent, std::string::npos);
  }

 private:
  TLink& Link_;
};

// Whether the client has closed or reset its connection, without taking any of its bytes. A
// client waits for its answer with the connection open, so the end of its stream counts as
// gone, also when it comes behind the bytes of a next request sent ahead.
bool PeerGone(tcp::socket& socket) {
#ifdef POLLRDHUP
  pollfd peer{socket.native_handle(), POLLRDHUP, 0};
  return ::poll(&peer, 1, 0) == 1 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
#else
  // Here only what comes next shows: bytes of a next request hide an end behind them.
  char next;
  asio::error_code ec;
  socket.receive(asio::buffer(&next, 1), tcp::socket::message_peek, ec);
  return ec == asio::error::eof || ec == asio::error::connection_reset ||
         ec == asio::error::connection_aborted;
#endif
}

// Accept errors that mean the system is short of descriptors, buffers or memory: retrying at
// once would only spin.
bool OutOfResources(const asio::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
         ec == asio::error::no_memory || ec == std::errc::too_many_files_open_in_system;
}

// The peer as the allow-list sees it: an IPv4 peer of a dual-stack socket as IPv4.
TIpAddress PeerAddress(const asio::ip::address& address) {
  if (address.is_v4()) return TIpAddress::V4Of(address.to_v4().to_bytes());
  return TIpAddress::V6Of(address.to_v6().to_bytes());
}

// A time limit in seconds for the log: "30", "0.25".
std::string SecondsText(std::chrono::milliseconds limit) {
  std::string text = std::to_string(limit.count() / 1000);
  if (const auto rest = limit.count() % 1000; rest != 0) {
    std::string fraction = std::to_string(1000 + rest).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

// The acceptor opened and bound at the endpoint; an IPv6 one listens on IPv6 alone unless
// `dualStack`.
void OpenAndBind(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, bool dualStack) {
  acceptor.open(endpoint.protocol());
  if (endpoint.protocol() == tcp::v6()) acceptor.set_option(asio::ip::v6_only(!dualStack));
  acceptor.set_option(tcp::acceptor::reuse_address(true));
  acceptor.bind(endpoint);
}

}  // namespace

struct TTCPServer::Impl {
  Impl(TRequestDispatch dispatch, TDeviceWorker& worker, int poolThreads, int writeTimeoutMs)
      : Dispatch(std::move(dispatch)),
        Worker(worker),
        PoolThreads(poolThreads),
        WriteTimeoutMs(writeTimeoutMs) {}

  TRequestDispatch Dispatch;
  TDeviceWorker& Worker;
  TListenRules Rules;
  // The refusals' log lines; on the acceptor's strand.
  TRefusalLog Refusals;
  int PoolThreads;
  int WriteTimeoutMs;
  asio::io_context Io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> Guard;
  std::vector<std::thread> Pool;
  // What the pool threads' log entries begin with (a further encoder's name); empty: nothing.
  std::string LogLabel;
  std::unique_ptr<tcp::acceptor> Acceptor;
  // The pause after an accept that failed for want of resources; on the acceptor's strand.
  std::unique_ptr<asio::steady_timer> Backoff;
  std::atomic<size_t> Backoffs{0};

  // Set once when the listener stops; read by the worker before a request starts.
  std::atomic<bool> Stopping{false};
  mutable std::mutex Mutex;
  std::condition_variable Ended;
  // Every connection by its id, and the connections of each peer; under Mutex.
  std::map<TPeerConnections::TId, std::shared_ptr<TLink>> Links;
  TPeerConnections Peers;
  // Request work whose completion the device worker has yet to hand back to the io_context.
  size_t Resuming = 0;

  // Runs one request's work on the device worker; resumes the coroutine with its error.
  auto RunOnWorker(std::function<void()> work) {
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr)>(
        [this](auto handler, std::function<void()> work) {
          auto shared = std::make_shared<decltype(handler)>(std::move(handler));
          {
            std::lock_guard lock(Mutex);
            ++Resuming;
          }
          Worker.Post(std::move(work), [this, shared](std::exception_ptr error) mutable {
            {
              auto ex = asio::get_associated_executor(*shared);
              asio::post(ex, [shared = std::move(shared), error]() mutable { (*shared)(error); });
            }
            // The worker is done with the io_context (the executor above included) only now;
            // the listener may go after this.
            std::lock_guard lock(Mutex);
            --Resuming;
            Ended.notify_all();
          });
        },
        asio::use_awaitable, std::move(work));
  }

  // Delivers the response bytes the socket did not take during the request work, within the
  // write time limit; past it, or when the listener stops, the connection is closed. False
  // when they could not be delivered; the kind is told why.
  asio::awaitable<bool> Deliver(std::shared_ptr<TLink> link) {
    std::string pending;
    bool closed = false;
    {
      std::lock_guard lock(link->Mutex);
      pending.swap(link->Pending);
      closed = link->Closed;
    }
    if (pending.empty()) co_return true;
    if (closed) {
      // The listener stopped before the client took the response.
      if (Dispatch.WriteFailed)
        Dispatch.WriteFailed(std::system_error(asio::error::operation_aborted).what());
      co_return false;
    }
    auto timedOut = std::make_shared<bool>(false);
    auto timer = std::make_shared<asio::steady_timer>(link->Socket.get_executor());
    timer->expires_after(std::chrono::milliseconds(WriteTimeoutMs));
    timer->async_wait([link, timer, timedOut](asio::error_code ec) {
      if (ec) return;
      *timedOut = true;
      link->Close();  // a client that does not read its answers
    });
    auto [ec, written] = co_await asio::async_write(
        link->Socket, asio::buffer(pending), asio::experimental::as_tuple(asio::use_awaitable));
    timer->cancel();
    if (!ec) co_return true;
    if (*timedOut) ec = asio::error::timed_out;
    if (Dispatch.WriteFailed) Dispatch.WriteFailed(std::system_error(ec).what());
    co_return false;
  }

  // Reads until the buffer holds a 0 byte and returns the length up to and including it.
  // Raises when more than kMaxRequest bytes come before it, when the connection ends, and
  // when a request takes longer than the reception limit from its first byte (buffered
  // already, or the first to come) to its 0 byte: its connection is closed then, with one log
  // line. No limit while nothing of a request has come: a connection kept open between
  // requests waits as long as its client likes.
  asio::awaitable<size_t> ReadRequest(std::shared_ptr<TLink> link, std::string& buffer) {
    // The timer and the reads end on the connection's strand; whichever comes first decides,
    // so a timer that expires as the last bytes come closes nothing.
    enum class TRead { kWaiting, kDone, kTimedOut };
    auto read = std::make_shared<TRead>(TRead::kWaiting);
    std::shared_ptr<asio::steady_timer> timer;
    size_t searched = 0;
    for (;;) {
      if (const size_t zero = buffer.find('\0', searched); zero != std::string::npos) {
        *read = TRead::kDone;
        if (timer) timer->cancel();
        co_return zero + 1;
      }
      if (buffer.size() > kMaxRequest) throw std::length_error("request too long");
      searched = buffer.size();
      if (!timer && !buffer.empty() && Rules.RequestIdle.count() > 0) {
        timer = std::make_shared<asio::steady_timer>(link->Socket.get_executor());
        timer->expires_after(Rules.RequestIdle);
        timer->async_wait([link, read, limit = Rules.RequestIdle](asio::error_code ec) {
          if (ec || *read != TRead::kWaiting) return;
          *read = TRead::kTimedOut;
          LogLine("请求在" + SecondsText(limit) +
                  "秒内没有收完，连接已关闭，不作答复: " + link->Peer);
          link->Close();
        });
      }
      const size_t held = buffer.size();
      const size_t room =
          std::min(std::max<size_t>(512, buffer.capacity() - held), kMaxRequest + 1 - held);
      buffer.resize(held + room);
      auto [ec, n] =
          co_await link->Socket.async_read_some(asio::buffer(buffer.data() + held, room),
                                                asio::experimental::as_tuple(asio::use_awaitable));
      buffer.resize(held + n);
      if (*read == TRead::kTimedOut) throw std::system_error(asio::error::timed_out);
      if (ec) throw std::system_error(ec);
      // A request has begun: the connection is no longer idle.
      if (held == 0) SetIdle(*link, false);
    }
  }

  // Marks the connection idle (waiting for a request) or not, for the peer's cap.
  void SetIdle(const TLink& link, bool idle) {
    std::lock_guard lock(Mutex);
    Peers.SetIdle(link.Id, idle);
  }

  // Logs a refused connection, one line a minute at most in all.
  void LogRefusal(const std::string& line) {
    if (auto text = Refusals.Refused(line, Rules.Now())) LogLine(*text);
  }

  // Runs on the connection's own strand; so do its deliveries and its close at stop.
  asio::awaitable<void> Session(std::shared_ptr<TLink> link) {
    tcp::socket& socket = link->Socket;
    std::string buffer;
    try {
      // The device worker writes without waiting; what the socket can't take at once is
      // left to Deliver.
      socket.non_blocking(true);
      for (;;) {
        auto handler = Dispatch.CreateHandler ? Dispatch.CreateHandler() : nullptr;
        if (buffer.empty()) SetIdle(*link, true);
        // Up to and including the 0 byte; more than kMaxRequest bytes before it is an error.
        const size_t n = co_await ReadRequest(link, buffer);
        const std::string request = utf8::DecodeRequest(std::string_view(buffer).substr(0, n - 1));
        buffer.erase(0, n);
        if (!handler) break;
        TSocketConnection connection(*link);
        // An error of the request comes back here as an exception: the request ended
        // without an answer, and so does the connection.
        // Whether the connection stays open is read right after the request, on the worker,
        // so that it follows the order in which requests were served.
        bool started = false;
        bool keepOpen = false;
        const auto queued = Rules.Now();
        co_await RunOnWorker([&] {
          bool gone = false;
          {
            // A request that had not started when the listener began to stop is dropped, and
            // so is one whose client has given up on it.
            std::lock_guard lock(link->Mutex);
            if (Stopping || link->Closed) return;
            gone = PeerGone(socket);
            if (!gone) link->Busy = started = true;
          }
          if (gone) {
            LogLine("客户端已断开连接，请求不再执行: \r\n" + request);
            return;
          }
          if (WaitedPastQueueLimit(Rules.QueueTimeout, queued, Rules.Now())) {
            handler->AnswerFailed(connection, request);
          } else {
            handler->HandleRequest(connection, request);
          }
          handler.reset();
          keepOpen = Dispatch.KeepOpen && Dispatch.KeepOpen();
        });
        if (!started) break;
        {
          // A stop that came while the request ran ends the connection now; what the socket
          // has taken still reaches the client.
          std::lock_guard lock(link->Mutex);
          link->Busy = false;
          if (Stopping || link->Evicted) link->CloseLocked();
        }
        if (!co_await Deliver(link) || !keepOpen || Stopping) break;
      }
    } catch (...) {
      // Closed or reset by the client, too long a request, an error of the request, or the
      // listener stopping.
    }
    link->Close();
    {
      std::lock_guard lock(Mutex);
      Links.erase(link->Id);
      Peers.Close(link->Id);
    }
    Ended.notify_all();
  }

  asio::awaitable<void> Accept() {
    for (;;) {
      auto [ec, socket] = co_await Acceptor->async_accept(
          asio::make_strand(Io), asio::experimental::as_tuple(asio::use_awaitable));
      if (ec == asio::error::operation_aborted || !Acceptor->is_open()) co_return;
      if (OutOfResources(ec)) {
        // The pending connection stays in the backlog; try again once the pause is over.
        ++Backoffs;
        Backoff->expires_after(std::chrono::milliseconds(kAcceptBackoffMs));
        co_await Backoff->async_wait(asio::experimental::as_tuple(asio::use_awaitable));
        continue;
      }
      if (ec) continue;  // a connection that failed on its way in
      asio::error_code peerError;
      const tcp::endpoint peerEndpoint = socket.remote_endpoint(peerError);
      if (peerError) continue;  // gone already; the socket closes here
      const TIpAddress peer = PeerAddress(peerEndpoint.address());
      if (!Rules.Allowed.Allows(peer)) {
        LogRefusal("拒绝来自 " + peer.ToString() + " 的连接: 不在 AllowedClients 允许的地址之内");
        socket.close(peerError);
        continue;
      }
      auto link = std::make_shared<TLink>(std::move(socket));
      link->Peer = peer.ToString();
      std::shared_ptr<TLink> evicted;
      {
        std::lock_guard lock(Mutex);
        if (Stopping) continue;
        const TPeerConnections::TAdmission admission = Peers.Open(peer);
        if (admission.Id) {
          link->Id = *admission.Id;
          Links.emplace(link->Id, link);
          if (admission.Evicted) evicted = Links.at(*admission.Evicted);
        }
      }
      if (link->Id == 0) {
        LogRefusal("拒绝来自 " + link->Peer + " 的连接: 已有 " +
                   std::to_string(Rules.MaxPerClient) +
                   " 个连接且都不空闲 (MaxConnectionsPerClient)");
        link->Close();
        continue;
      }
      // The peer's oldest idle connection makes room, closed on its own strand; one whose
      // request has just reached the device is closed once that is answered.
      if (evicted)
        asio::post(evicted->Socket.get_executor(), [evicted] {
          std::lock_guard lock(evicted->Mutex);
          evicted->Evicted = true;
          if (!evicted->Busy) evicted->CloseLocked();
        });
      asio::co_spawn(link->Socket.get_executor(), Session(link), asio::detached);
    }
  }
};

TTCPServer::TTCPServer(TRequestDispatch dispatch, TDeviceWorker& worker, int poolThreads,
                       int writeTimeoutMs)
    : Impl_(std::make_unique<Impl>(std::move(dispatch), worker, poolThreads, writeTimeoutMs)) {}

TTCPServer::~TTCPServer() {
  Deactivate(-1);
}

void TTCPServer::SetListenRules(TListenRules rules) {
  Impl_->Peers = TPeerConnections(rules.MaxPerClient);
  Impl_->Rules = std::move(rules);
}

void TTCPServer::SetLogLabel(std::string label) {
  Impl_->LogLabel = std::move(label);
}

void TTCPServer::Activate(int port) {
  Bind(port);
  Activate();
}

void TTCPServer::Bind(int port) {
  auto acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(Impl_->Io));
  const auto portNumber = static_cast<unsigned short>(port);
  if (!Impl_->Rules.Address.empty()) {
    OpenAndBind(*acceptor, tcp::endpoint(asio::ip::make_address(Impl_->Rules.Address), portNumber),
                false);
  } else {
    // Every address: one IPv6 socket that takes IPv4 peers too, or IPv4 alone where the
    // system has no IPv6.
    try {
      OpenAndBind(*acceptor, tcp::endpoint(asio::ip::address_v6::any(), portNumber), true);
    } catch (const std::system_error& e) {
      const auto code = e.code();
      if (code != std::errc::address_family_not_supported &&
          code != std::errc::address_not_available && code != std::errc::protocol_not_supported &&
          code != std::errc::no_protocol_option)
        throw;
      asio::error_code ignored;
      acceptor->close(ignored);
      OpenAndBind(*acceptor, tcp::endpoint(asio::ip::address_v4::any(), portNumber), false);
    }
  }
  Port_ = acceptor->local_endpoint().port();
  Impl_->Backoff = std::make_unique<asio::steady_timer>(acceptor->get_executor());
  Impl_->Acceptor = std::move(acceptor);
}

void TTCPServer::Activate() {
  if (Active_ || !Impl_->Acceptor) return;
  // Listening starts here, not at the bind: the bound port already keeps a second instance
  // out, while a client that connects is refused until the program serves, so an open port
  // means a ready one. The system's largest backlog: a burst of connections then waits in the
  // queue for its accept, not a second for the client's SYN retransmit after a full queue
  // dropped it.
  Impl_->Acceptor->listen(asio::socket_base::max_listen_connections);
  Impl_->Guard.emplace(Impl_->Io.get_executor());
  asio::co_spawn(Impl_->Acceptor->get_executor(), Impl_->Accept(), asio::detached);
  for (int i = 0; i < Impl_->PoolThreads; ++i)
    Impl_->Pool.emplace_back([this] {
      SetThreadLogLabel(Impl_->LogLabel);
      Impl_->Io.run();
    });
  Active_ = true;
}

void TTCPServer::StopAccepting() {
  auto& impl = *Impl_;
  if (Active_) {
    Active_ = false;
    impl.Stopping = true;
    asio::post(impl.Acceptor->get_executor(), [&impl] {
      asio::error_code ignored;
      impl.Acceptor->close(ignored);
      impl.Backoff->cancel();
      if (auto rest = impl.Refusals.Rest()) LogLine(*rest);
    });
    std::lock_guard lock(impl.Mutex);
    for (const auto& [id, link] : impl.Links)
      asio::post(link->Socket.get_executor(), [link] {
        std::lock_guard lock(link->Mutex);
        if (!link->Busy) link->CloseLocked();
      });
  }
}

bool TTCPServer::Deactivate(int timeoutMs) {
  auto& impl = *Impl_;
  StopAccepting();
  if (impl.Pool.empty()) return true;
  {
    // Checked every 250 ms at most, until every pipeline has ended (and the device worker has
    // let go of the io_context) or the time is up.
    std::unique_lock lock(impl.Mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!impl.Links.empty() || impl.Resuming > 0) {
      if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
      impl.Ended.wait_for(lock, std::chrono::milliseconds(250));
    }
  }
  impl.Guard.reset();
  for (auto& t : impl.Pool) t.join();
  impl.Pool.clear();
  return true;
}

size_t TTCPServer::ConnectionCount() const {
  std::lock_guard lock(Impl_->Mutex);
  return Impl_->Links.size();
}

size_t TTCPServer::AcceptBackoffs() const {
  return Impl_->Backoffs;
}

bool TTCPServer::Probe(std::function<void()> back) {
  if (!Active_) return false;
  auto& impl = *Impl_;
  asio::post(impl.Acceptor->get_executor(), [&impl, back = std::move(back)] {
    if (impl.Acceptor->is_open()) back();
  });
  return true;
}
