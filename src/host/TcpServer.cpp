#include "host/TcpServer.h"

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <set>

#include "protocol/DeviceWorker.h"
#include "text/Utf8.h"

using asio::ip::tcp;

namespace {

// The handlers' view of a socket: a blocking write with a time limit, called from the
// device worker while the connection's coroutine waits for it.
class TSocketConnection : public TConnection {
 public:
  TSocketConnection(tcp::socket& socket, int timeoutMs) : Socket_(socket), TimeoutMs_(timeoutMs) {}

  void Write(const std::string& bytes) override {
    auto done = std::make_shared<std::promise<asio::error_code>>();
    auto result = done->get_future();
    auto timer = std::make_shared<asio::steady_timer>(Socket_.get_executor());
    auto data = std::make_shared<std::string>(bytes);
    asio::post(Socket_.get_executor(), [this, done, timer, data] {
      auto settled = std::make_shared<bool>(false);
      timer->expires_after(std::chrono::milliseconds(TimeoutMs_));
      timer->async_wait([this, done, settled](asio::error_code ec) {
        if (ec || *settled) return;
        *settled = true;
        asio::error_code ignored;
        Socket_.close(ignored);  // a client that never reads its answers
        done->set_value(asio::error::timed_out);
      });
      asio::async_write(Socket_, asio::buffer(*data),
                        [done, timer, settled, data](asio::error_code ec, size_t) {
                          timer->cancel();
                          if (*settled) return;
                          *settled = true;
                          done->set_value(ec);
                        });
    });
    const asio::error_code ec = result.get();
    if (ec) throw std::system_error(ec);
  }

 private:
  tcp::socket& Socket_;
  int TimeoutMs_;
};

}  // namespace

struct TTCPServer::Impl {
  Impl(TRequestDispatch dispatch, TDeviceWorker& worker, int poolThreads, int writeTimeoutMs)
      : Dispatch(std::move(dispatch)),
        Worker(worker),
        PoolThreads(poolThreads),
        WriteTimeoutMs(writeTimeoutMs) {}

  TRequestDispatch Dispatch;
  TDeviceWorker& Worker;
  int PoolThreads;
  int WriteTimeoutMs;
  asio::io_context Io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> Guard;
  std::vector<std::thread> Pool;
  std::unique_ptr<tcp::acceptor> Acceptor;

  mutable std::mutex Mutex;
  bool Stopping = false;
  std::condition_variable Ended;
  std::set<std::shared_ptr<tcp::socket>> Sockets;

  // Runs one request's work on the device worker; resumes the coroutine with its error.
  auto RunOnWorker(std::function<void()> work) {
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr)>(
        [this](auto handler, std::function<void()> work) {
          auto shared = std::make_shared<decltype(handler)>(std::move(handler));
          Worker.Post(std::move(work), [shared](std::exception_ptr error) {
            auto ex = asio::get_associated_executor(*shared);
            asio::post(ex, [shared, error]() mutable { (*shared)(error); });
          });
        },
        asio::use_awaitable, std::move(work));
  }

  // Runs on the connection's own strand; so do its writes and its close at stop.
  asio::awaitable<void> Session(std::shared_ptr<tcp::socket> shared) {
    tcp::socket& socket = *shared;
    std::string buffer;
    try {
      for (;;) {
        auto handler = Dispatch.CreateHandler ? Dispatch.CreateHandler() : nullptr;
        // Up to and including the 0 byte; more than kMaxRequest bytes before it is an error.
        const size_t n = co_await asio::async_read_until(
            socket, asio::dynamic_buffer(buffer, kMaxRequest + 1), '\0', asio::use_awaitable);
        const std::string request = utf8::DecodeRequest(std::string_view(buffer).substr(0, n - 1));
        buffer.erase(0, n);
        if (!handler) break;
        TSocketConnection connection(socket, WriteTimeoutMs);
        // An error of the request comes back here as an exception: the request ended
        // without an answer, and so does the connection.
        // Whether the connection stays open is read right after the request, on the worker,
        // so that it follows the order in which requests were served.
        bool keepOpen = false;
        co_await RunOnWorker([this, &handler, &connection, &request, &keepOpen] {
          handler->HandleRequest(connection, request);
          handler.reset();
          keepOpen = Dispatch.KeepOpen && Dispatch.KeepOpen();
        });
        if (!keepOpen || !socket.is_open()) break;
      }
    } catch (...) {
      // Closed or reset by the client, too long a request, an error of the request, or the
      // listener stopping.
    }
    asio::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    {
      std::lock_guard lock(Mutex);
      Sockets.erase(shared);
    }
    Ended.notify_all();
  }

  asio::awaitable<void> Accept() {
    for (;;) {
      auto [ec, socket] = co_await Acceptor->async_accept(
          asio::make_strand(Io), asio::experimental::as_tuple(asio::use_awaitable));
      if (ec == asio::error::operation_aborted || !Acceptor->is_open()) co_return;
      if (ec) continue;  // a connection that failed on its way in
      auto shared = std::make_shared<tcp::socket>(std::move(socket));
      {
        std::lock_guard lock(Mutex);
        if (Stopping) continue;
        Sockets.insert(shared);
      }
      asio::co_spawn(shared->get_executor(), Session(shared), asio::detached);
    }
  }
};

TTCPServer::TTCPServer(TRequestDispatch dispatch, TDeviceWorker& worker, int poolThreads,
                       int writeTimeoutMs)
    : Impl_(std::make_unique<Impl>(std::move(dispatch), worker, poolThreads, writeTimeoutMs)) {}

TTCPServer::~TTCPServer() {
  Deactivate();
}

void TTCPServer::Activate(int port) {
  auto acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(Impl_->Io));
  const tcp::endpoint endpoint(asio::ip::address_v4::any(), static_cast<unsigned short>(port));
  acceptor->open(endpoint.protocol());
  acceptor->set_option(tcp::acceptor::reuse_address(true));
  acceptor->bind(endpoint);
  acceptor->listen(kBacklog);
  Port_ = acceptor->local_endpoint().port();
  Impl_->Acceptor = std::move(acceptor);
  Impl_->Guard.emplace(Impl_->Io.get_executor());
  asio::co_spawn(Impl_->Acceptor->get_executor(), Impl_->Accept(), asio::detached);
  for (int i = 0; i < Impl_->PoolThreads; ++i)
    Impl_->Pool.emplace_back([this] { Impl_->Io.run(); });
  Active_ = true;
}

bool TTCPServer::Deactivate(int timeoutMs) {
  auto& impl = *Impl_;
  if (Active_) {
    Active_ = false;
    asio::post(impl.Acceptor->get_executor(), [&impl] {
      asio::error_code ignored;
      impl.Acceptor->close(ignored);
    });
    std::lock_guard lock(impl.Mutex);
    impl.Stopping = true;
    for (const auto& socket : impl.Sockets)
      asio::post(socket->get_executor(), [socket] {
        asio::error_code ignored;
        socket->close(ignored);
      });
  }
  if (impl.Pool.empty()) return true;
  {
    // Checked every 250 ms at most, until every pipeline has ended or the time is up.
    std::unique_lock lock(impl.Mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!impl.Sockets.empty()) {
      if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
      impl.Ended.wait_for(lock, std::chrono::milliseconds(250));
    }
  }
  // A pipeline still inside a slow encoder operation keeps the pool running until it ends.
  impl.Guard.reset();
  for (auto& t : impl.Pool) t.join();
  impl.Pool.clear();
  return true;
}

size_t TTCPServer::ConnectionCount() const {
  std::lock_guard lock(Impl_->Mutex);
  return Impl_->Sockets.size();
}
