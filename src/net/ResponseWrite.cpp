/*
 * Sends a response in two steps that share the link's Pending under its Mutex. WriteAtOnce repeats
 * partial writes until the socket would block and keeps the rest; DeliverPending takes that rest
 * out and awaits its write under a deadline that closes the socket.
 */
#include "net/ResponseWrite.h"

#include <asio/error.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <system_error>

#include "net/ConnectionDeadline.h"

void WriteAtOnce(TConnectionLink& link, const std::string& bytes,
                 const std::function<void(const std::string&)>& failed) {
  std::lock_guard lock(link.Mutex);
  asio::error_code ec;
  if (link.Closed) ec = asio::error::not_connected;
  // Earlier bytes still wait, so these go behind them; written now, they would overtake them.
  if (!ec && !link.Pending.empty()) {
    link.Pending += bytes;
    return;
  }
  std::size_t sent = 0;
  while (!ec && sent < bytes.size()) {
    sent += link.Socket.write_some(asio::buffer(bytes.data() + sent, bytes.size() - sent), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      ec = {};
      break;
    }
    if (ec == asio::error::interrupted) ec = {};
  }
  if (ec) {
    if (failed) failed(std::system_error(ec).what());
    return;
  }
  // With 10 bytes and 4 sent, the last 6 are kept; with all sent, Pending ends up empty.
  link.Pending.assign(bytes, sent, std::string::npos);
}

asio::awaitable<bool> DeliverPending(std::shared_ptr<TConnectionLink> link,
                                     std::chrono::milliseconds limit,
                                     const std::function<void(const std::string&)>& failed) {
  std::string pending;
  bool closed = false;
  {
    // The lock ends with this scope, before the co_await: the deadline's Close takes the same
    // Mutex.
    std::lock_guard lock(link->Mutex);
    pending.swap(link->Pending);
    closed = link->Closed;
  }
  if (pending.empty()) co_return true;
  if (closed) {
    // The listener stopped before the client took the response.
    if (failed) failed(std::system_error(asio::error::operation_aborted).what());
    co_return false;
  }
  TConnectionDeadline deadline(link->Socket.get_executor());
  deadline.Start(limit, [link] { link->Close(); });  // a client that does not read its answers
  auto [ec, written] = co_await asio::async_write(
      link->Socket, asio::buffer(pending), asio::experimental::as_tuple(asio::use_awaitable));
  deadline.Finish();
  if (!ec) co_return true;
  // The write fails here because the deadline closed the socket, so the timeout is reported in
  // place of that error.
  if (deadline.Passed()) ec = asio::error::timed_out;
  if (failed) failed(std::system_error(ec).what());
  co_return false;
}
