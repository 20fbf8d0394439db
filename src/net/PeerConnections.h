// The connections each peer holds, in the order they came, and which of them wait idle for a
// request: the cap on one peer's connections ([SysOption] MaxConnectionsPerClient), so that
// one address can't use up the descriptors every client needs. Every step is a look-up in an
// ordered set; nothing is scanned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "net/ClientAddresses.h"

class TPeerConnections {
 public:
  using TId = std::uint64_t;

  // At most `cap` connections for each peer; 0: no cap.
  explicit TPeerConnections(std::size_t cap = 64) : Cap_(cap) {}

  struct TAdmission {
    // The new connection, idle until its request's first byte; empty when it is refused: the
    // peer holds its cap and none of those connections is idle.
    std::optional<TId> Id;
    // The peer's oldest idle connection, to be closed to make room; already off the table.
    std::optional<TId> Evicted;
  };
  // A new connection from the peer.
  TAdmission Open(const TIpAddress& peer);
  // The connection waits for a request (idle) or has one under way; nothing for a connection
  // no longer on the table.
  void SetIdle(TId id, bool idle);
  // The connection has ended; nothing for one no longer on the table.
  void Close(TId id);
  // The peer's connections on the table.
  std::size_t Count(const TIpAddress& peer) const;

 private:
  struct TPeer {
    // Ids grow with each connection, so the first is the oldest.
    std::set<TId> All;
    std::set<TId> Idle;
  };

  std::size_t Cap_;
  TId Next_ = 1;
  std::map<TIpAddress, TPeer> Peers_;
  std::map<TId, TIpAddress> Owners_;
};
