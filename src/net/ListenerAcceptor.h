// The listening socket and its accept loop. When the system runs out of descriptors, buffers
// or memory, accepting pauses a moment instead of spinning on the error: the pending
// connection waits in the backlog until there is room again.
#pragma once

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class TListenerAcceptor {
 public:
  // Pause before accepting again after the system ran out of descriptors, buffers or memory.
  static constexpr int kBackoffMs = 100;

  // Its sockets and their strands are on `io`, which outlives it.
  explicit TListenerAcceptor(asio::io_context& io) : Io_(io) {}

  // Binds `port` on `address` (empty: every IPv4 and IPv6 address) without listening yet, and
  // returns the port bound. Raises with the system's text when it can't; then nothing is
  // bound.
  int Bind(const std::string& address, int port);
  bool Bound() const { return Acceptor_ != nullptr; }
  // Listens on the bound port and hands each accepted connection, on a strand of its own, to
  // `accepted` (on the acceptor's strand) until Close. Raises with the system's text when it
  // can't listen.
  void Listen(std::function<void(asio::ip::tcp::socket)> accepted);
  // Accepts no more; then runs `closed` on the acceptor's strand.
  void Close(std::function<void()> closed);
  // Runs `back` on the acceptor's strand when it comes to it and still accepts.
  void Probe(std::function<void()> back);
  // Accepts that failed for want of system resources and were retried after a pause.
  std::size_t Backoffs() const { return Backoffs_; }

 private:
  asio::awaitable<void> AcceptLoop(std::function<void(asio::ip::tcp::socket)> accepted);

  asio::io_context& Io_;
  std::unique_ptr<asio::ip::tcp::acceptor> Acceptor_;
  // The pause after an accept that failed for want of resources; on the acceptor's strand.
  std::unique_ptr<asio::steady_timer> Backoff_;
  std::atomic<std::size_t> Backoffs_{0};
};
