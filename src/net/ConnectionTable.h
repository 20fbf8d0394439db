// Every connection of a listener and the request work it has out on the device worker: the
// per-peer cap a new connection is admitted against, what a stop closes, and what the stop
// waits for before the listener's threads may go.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "net/ClientAddresses.h"
#include "net/ConnectionLink.h"
#include "net/PeerConnections.h"

class TConnectionTable {
 public:
  // At most `cap` connections for each peer; 0: no cap. Before the first connection.
  void SetPeerCap(std::size_t cap) { Peers_ = TPeerConnections(cap); }

  enum class TAdmit { kAdmitted, kStopping, kPeerFull };
  struct TAdmission {
    TAdmit Result = TAdmit::kAdmitted;
    // The peer's oldest idle connection, to be closed to make room; already off the table.
    std::shared_ptr<TConnectionLink> Evicted;
  };
  // Enters `link` under a new id (its Id), unless the listener stops or its peer holds its cap
  // with none of those connections idle.
  TAdmission Admit(const TIpAddress& peer, const std::shared_ptr<TConnectionLink>& link);
  // The connection waits for a request (idle) or has one under way.
  void SetIdle(const TConnectionLink& link, bool idle);
  // The connection's session has ended.
  void Remove(const TConnectionLink& link);
  std::size_t Count() const;

  // Set once when the listener stops; read by the device worker before a request starts.
  bool Stopping() const { return Stopping_; }
  // Stops admitting, and closes every connection whose request is not on the device worker,
  // each on its own strand.
  void Stop();

  // Request work handed to the device worker, and its completion handed back to the
  // listener's threads: until then the worker uses the listener's io_context.
  void HandOffBegins();
  void HandOffEnds();

  // Waits until every connection has ended and the device worker has let go of the listener,
  // at most `timeoutMs` (-1: no limit); false when the time is up first.
  bool WaitEnded(int timeoutMs);

 private:
  std::atomic<bool> Stopping_{false};
  mutable std::mutex Mutex_;
  std::condition_variable Ended_;
  // Every connection by its id, and the connections of each peer; under Mutex_.
  std::map<TPeerConnections::TId, std::shared_ptr<TConnectionLink>> Links_;
  TPeerConnections Peers_;
  std::size_t HandOffs_ = 0;
};
