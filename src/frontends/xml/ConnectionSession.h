// A connection's session: one coroutine per connection, on the connection's own strand, that
// reads its requests one after another, hands each to the kind's front end, and writes the
// answer that comes back. Idle connections cost no thread.
#pragma once

#include <asio/awaitable.hpp>

#include <chrono>
#include <memory>

#include "frontends/xml/XmlDispatch.h"
#include "net/ConnectionLink.h"
#include "net/ConnectionTable.h"
#include "net/ListenRules.h"

// What every session of a listener shares; it outlives them all.
struct TSessionShared {
  const TRequestDispatch& Dispatch;
  TConnectionTable& Connections;
  const TListenRules& Rules;
  // How long a client may take to accept a response before its connection is closed.
  std::chrono::milliseconds WriteTimeout;
};

// Serves the connection until it ends, then takes it off the table. When a request's turn comes
// on the device's worker, one whose client has closed or reset its connection meanwhile is
// dropped, with one log line; the kind's front end answers one that waited longer than the queue
// limit as failed.
asio::awaitable<void> ServeConnection(const TSessionShared& shared,
                                      std::shared_ptr<TConnectionLink> link);
