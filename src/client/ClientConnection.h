// One exchange with the interface server: connect, send one request with its 0 byte, read
// the answer up to its 0 byte.
#pragma once

#include <chrono>
#include <string>

// How an exchange ended.
struct TExchange {
  enum class End {
    kAnswer,        // the answer came; Document holds it without its 0 byte
    kNoAnswer,      // connected, but the server closed or the time ran out first
    kNoConnection,  // the host could not be resolved or reached in time
  };
  End Outcome = End::kNoConnection;
  std::string Document;
  // What went wrong, for the message (the system's text, or that the time ran out).
  std::string Error;
};

// The longest answer the client takes; a longer one counts as no answer.
inline constexpr std::size_t kMaxAnswerBytes = 1 << 20;

// Connects to host:port, sends the document followed by one 0 byte and waits for the answer.
// The whole exchange, connecting included, takes at most `timeout`.
TExchange Exchange(const std::string& host, int port, const std::string& document,
                   std::chrono::milliseconds timeout);
