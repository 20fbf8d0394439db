// The framing of requests on a connection: each request ends with a 0 byte, and is received
// whole within the reception limit from its first byte.
#pragma once

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "net/ConnectionLink.h"

class TLogFile;

// Bytes a request may hold before its 0 byte.
inline constexpr std::size_t kMaxRequestBytes = 16384;

// Reads until `buffer` holds a 0 byte and returns the length up to and including it; bytes
// behind it stay in `buffer` for the next request. Raises when more than kMaxRequestBytes
// come before it, when the connection ends, and when a request takes longer than `limit`
// (zero: no limit) from its first byte (buffered already, or the first to come) to its 0 byte:
// its connection is closed then, with one line in `log`. No limit while nothing of a request has
// come: a connection kept open between requests waits as long as its client likes.
// `started` is told when the first byte of a request comes in.
asio::awaitable<std::size_t> ReadRequest(std::shared_ptr<TConnectionLink> link, std::string& buffer,
                                         std::chrono::milliseconds limit,
                                         const std::function<void()>& started, const TLogFile* log);
