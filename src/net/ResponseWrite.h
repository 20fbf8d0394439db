// A response's way to its client, in two halves: what the socket takes at once is written as
// the answer comes back, and what is left is delivered within the write time limit, so that a
// client that does not read its answers holds only its own connection.
#pragma once

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "net/ConnectionLink.h"

// On the connection's strand: writes what the socket takes at once (it is non-blocking) and
// leaves the rest in the link's Pending; `failed` (when set) is told why when the connection is
// closed or fails.
void WriteAtOnce(TConnectionLink& link, const std::string& bytes,
                 const std::function<void(const std::string&)>& failed);

// On the connection's strand: delivers the link's Pending bytes within `limit`; past it, or
// when the listener stopped before the client took them, the connection is closed. False
// when they could not be delivered; `failed` (when set) is told why.
asio::awaitable<bool> DeliverPending(std::shared_ptr<TConnectionLink> link,
                                     std::chrono::milliseconds limit,
                                     const std::function<void(const std::string&)>& failed);
