/*
 * Sends a response in two steps that meet in the link's Pending bytes under its Mutex. Write gives
 * the socket what it takes at once and stores the rest; DeliverPending later takes that rest out
 * and sends it under a deadline.
 */
#include "host/ResponseWrite.h"

#include <asio/error.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <system_error>

#include "host/ConnectionDeadline.h"

void TSocketConnection::Write(const std::string& bytes) {
  std::lock_guard lock(Link_.Mutex);
  if (Link_.Closed) throw std::system_error(asio::error::not_connected);
  // Earlier bytes still wait, so these must queue behind them; writing now would send them out of
  // order.
  if (!Link_.Pending.empty()) {
    Link_.Pending += bytes;
    return;
  }
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    asio::error_code ec;
    sent += Link_.Socket.write_some(asio::buffer(bytes.data() + sent, bytes.size() - sent), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) break;
    if (ec == asio::error::interrupted) continue;
    if (ec) throw std::system_error(ec);
  }
  // If the socket takes 600 of 1000 bytes, the last 400 stay here; after a full write this is
  // empty.
  Link_.Pending.assign(bytes, sent, std::string::npos);
}

asio::awaitable<bool> DeliverPending(std::shared_ptr<TConnectionLink> link,
                                     std::chrono::milliseconds limit,
                                     const std::function<void(const std::string&)>& failed) {
  std::string pending;
  bool closed = false;
  {
    std::lock_guard lock(link->Mutex);
    // Swapped out so that the buffer belongs to the coroutine while it is suspended, with the lock
    // already released.
    pending.swap(link->Pending);
    closed = link->Closed;
  }
  // Nothing left over counts as delivered, even on a closed link.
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
  // The deadline ends the write by closing the socket, so the write's own error would hide the
  // real cause.
  if (deadline.Passed()) ec = asio::error::timed_out;
  if (failed) failed(std::system_error(ec).what());
  co_return false;
}
