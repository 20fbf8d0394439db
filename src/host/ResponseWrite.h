// A response's way to its client, in two halves on two threads. The device worker writes what
// the socket takes at once and never waits on a client; what is left, the connection's strand
// delivers after the request work, within the write time limit, so that a client that does not
// read its answers holds only its own connection.
#pragma once

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "host/ConnectionLink.h"
#include "protocol/HandlerContract.h"

// The handlers' view of a connection, on the device worker: writes what the socket takes at
// once (it is non-blocking) and leaves the rest in the link's Pending. Raises when the
// connection is closed or fails.
class TSocketConnection : public TConnection {
 public:
  explicit TSocketConnection(TConnectionLink& link) : Link_(link) {}

  void Write(const std::string& bytes) override;

 private:
  TConnectionLink& Link_;
};

// On the connection's strand: delivers the link's Pending bytes within `limit`; past it, or
// when the listener stopped before the client took them, the connection is closed. False
// when they could not be delivered; `failed` (when set) is told why.
asio::awaitable<bool> DeliverPending(std::shared_ptr<TConnectionLink> link,
                                     std::chrono::milliseconds limit,
                                     const std::function<void(const std::string&)>& failed);
