// The TCP listener and its per-connection request pipeline: every connection is one coroutine
// on a small fixed pool of threads; the request work runs on the device worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/HandlerContract.h"

class TDeviceWorker;

// What the pipeline does by interface kind.
struct TRequestDispatch {
  // A new handler for one request; nullptr when the kind has none (the connection closes).
  std::function<std::unique_ptr<TMessageHandler>()> CreateHandler;
  // Asked after each request: leave the connection open for the next one?
  std::function<bool()> KeepOpen;
};

class TTCPServer {
 public:
  // Bytes a request may hold before its 0 byte.
  static constexpr size_t kMaxRequest = 16384;
  // Backlog of pending connections.
  static constexpr int kBacklog = 15;

  // How long a response write may take before it fails (a client that never reads).
  static constexpr int kWriteTimeoutMs = 10000;

  TTCPServer(TRequestDispatch dispatch, TDeviceWorker& worker, int poolThreads = 2,
             int writeTimeoutMs = kWriteTimeoutMs);
  ~TTCPServer();

  // Listens on every local IPv4 address at the port. Raises an error with the system's text
  // when the port can't be bound; then nothing listens.
  void Activate(int port);
  // Stops accepting, closes every connection and waits for their pipelines to end, at most
  // `timeoutMs` (-1: no limit). False when some were still busy after the wait; they are
  // then closed and end when their request work does.
  bool Deactivate(int timeoutMs = 5000);

  bool Active() const { return Active_; }
  // The bound port (useful when asked for port 0).
  int Port() const { return Port_; }
  // Connections whose pipelines are running.
  size_t ConnectionCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> Impl_;
  bool Active_ = false;
  int Port_ = 0;
};
