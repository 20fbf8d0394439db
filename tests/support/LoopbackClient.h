// The one TCP client of the tests and benchmarks: a connection to a server on the loopback
// address that sends requests and reads 0-terminated answers.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

namespace testsupport {

// What a read on a client connection ended with.
struct Reply {
  enum class End { kAnswer, kClosed, kTimeout };
  End end = End::kTimeout;
  // The bytes before the 0 byte (for kClosed and kTimeout: whatever arrived before).
  std::string document;

  bool operator==(const Reply&) const = default;
};
// An answer with this document.
inline Reply Answer(std::string document) {
  return {Reply::End::kAnswer, std::move(document)};
}
// The server closed the connection without sending anything.
inline Reply Closed() {
  return {Reply::End::kClosed, {}};
}
void PrintTo(const Reply& reply, std::ostream* out);

// How long a read waits for the server before it reports kTimeout: long enough for a loaded
// machine, so a server that hangs fails the test instead of the run.
inline constexpr int kReadPatienceMs = 20000;

// One end of a loopback connection as the system's tables show it (Linux: /proc/net/tcp and
// tcp6; a dual-stack server's ends of IPv4 connections are in the IPv6 table): its state (8:
// the peer has closed its end) and the bytes queued there, sent and not acknowledged, received
// and not read; none when the end is not there (as after a reset).
struct TTcpEnd {
  int State = 0;
  long Unacknowledged = 0;
  long Unread = 0;
};
std::optional<TTcpEnd> TcpEnd(int localPort, int remotePort);

class LoopbackClient {
 public:
  // Connects; Connected() tells whether that worked.
  explicit LoopbackClient(int port);
  // Connects to the address ("127.0.0.2", "::1"), from the source address when given.
  LoopbackClient(int port, const std::string& to, const std::string& from = {});
  ~LoopbackClient();
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Writes all bytes; a server that went away shows at the next read.
  void Send(const std::string& bytes);
  // Reads one answer: the bytes up to a 0 byte; bytes after it are kept for the next read.
  Reply Read(int patienceMs = kReadPatienceMs);
  // Waits until the server has read every byte sent so far: the system's tables (Linux) show
  // none unacknowledged at this end and none unread at the server's. False when `patienceMs`
  // passed first.
  bool WaitUntilRead(int patienceMs = kReadPatienceMs) const;
  // Closes the connection now.
  void Close();

 private:
  int port_;
  int fd_ = -1;
  std::string pending_;
};

// True when something accepts connections on the port of the loopback address.
bool Accepts(int port);

// A request document with its terminating 0 byte.
std::string Frame(const std::string& document);

}  // namespace testsupport
