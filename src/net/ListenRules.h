// Where a listener listens, who may connect, how long a started request may pause and how
// long one may wait for the device.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "net/ClientAddresses.h"

struct TListenRules {
  // The local address to listen on; empty: every IPv4 and IPv6 address (every IPv4 address
  // on a system without IPv6). An IPv6 address given here listens on IPv6 alone.
  std::string Address;
  // A connection from a peer the list does not allow is closed as it comes in, before any
  // of its bytes is read; refusals are logged one line a minute in all, with the count of
  // those not written.
  TAllowedClients Allowed;
  // How many connections one peer may hold; zero: no cap. A peer that opens one more has its
  // oldest idle connection (one waiting for a request) closed first; when none is idle, the
  // new one is refused (logged as refusals are).
  std::size_t MaxPerClient = 64;
  // How long a request may take from its first byte to its 0 byte before its connection
  // ends, unanswered, with one log line; zero: no limit. A connection that waits for the
  // first byte of a request (kept open between requests) waits without limit.
  std::chrono::milliseconds RequestIdle{30000};
  // The clock the refusal lines are measured by.
  std::function<std::chrono::steady_clock::time_point()> Now = [] {
    return std::chrono::steady_clock::now();
  };
};
