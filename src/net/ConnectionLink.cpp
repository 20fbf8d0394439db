/*
 * Decides under Mutex when the socket closes: Busy puts a stop or an eviction off until WorkEnded,
 * while Close heeds no flag but Closed.
 */
#include "net/ConnectionLink.h"

void TConnectionLink::CloseLocked() {
  if (Closed) return;
  Closed = true;
  asio::error_code ignored;
  Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  Socket.close(ignored);
}

void TConnectionLink::Close() {
  std::lock_guard lock(Mutex);
  CloseLocked();
}

void TConnectionLink::CloseUnlessBusy() {
  std::lock_guard lock(Mutex);
  // A busy link keeps no mark of the stop, so WorkEnded has to be told of it.
  if (!Busy) CloseLocked();
}

void TConnectionLink::Evict() {
  std::lock_guard lock(Mutex);
  Evicted = true;
  if (!Busy) CloseLocked();
}

void TConnectionLink::WorkEnded(bool stopping) {
  std::lock_guard lock(Mutex);
  Busy = false;
  if (stopping || Evicted) CloseLocked();
}
