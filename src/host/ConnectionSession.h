// A connection's session: one coroutine per connection, on the connection's own strand, that
// reads its requests one after another, hands each to the device worker and delivers what the
// socket did not take during the work. Idle connections cost no thread.
#pragma once

#include <asio/awaitable.hpp>

#include <chrono>
#include <memory>

#include "host/ConnectionLink.h"
#include "host/ConnectionTable.h"
#include "host/ListenRules.h"
#include "host/PipelineDispatch.h"

class TDeviceWorker;

// What every session of a listener shares; it outlives them all.
struct TSessionShared {
  const TRequestDispatch& Dispatch;
  TDeviceWorker& Worker;
  TConnectionTable& Connections;
  const TListenRules& Rules;
  // How long a client may take to accept a response before its connection is closed.
  std::chrono::milliseconds WriteTimeout;
};

// Serves the connection until it ends, then takes it off the table. When the worker takes a
// request up, one whose client has closed or reset its connection meanwhile is dropped, and
// one that waited longer than the queue limit is answered as failed without the device; each
// leaves one log line.
asio::awaitable<void> ServeConnection(const TSessionShared& shared,
                                      std::shared_ptr<TConnectionLink> link);
