/*
 * Connects to a server, sends it bytes and cuts what comes back into answers at each 0 byte. The
 * constructors get their socket from one of the two Connect helpers, and a failure is kept as fd_
 * -1, which the other methods check. Read gathers input in pending_, which carries over from one
 * call to the next. WaitUntilRead does not touch the stream: it looks up both ends of the
 * connection through TcpEnd until their queues are empty.
 */
#include "LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {

// A connected socket to the loopback address, or -1.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The socket address of an IPv4 or IPv6 address text and a port; false when it is none.
bool SocketAddress(const std::string& text, int port, sockaddr_storage& address, socklen_t& size) {
  address = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  // Both pointers view the same zeroed storage, and the family that parses decides which fields
  // and which size are set; bind and connect need the size that fits the family.
  if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    size = sizeof *v4;
    return true;
  }
  if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    size = sizeof *v6;
    return true;
  }
  return false;
}

// A connected socket to the address from the source address (any when empty), or -1.
int Connect(int port, const std::string& to, const std::string& from) {
  sockaddr_storage target{}, source{};
  socklen_t targetSize = 0, sourceSize = 0;
  if (!SocketAddress(to, port, target, targetSize)) return -1;
  // Source port 0 leaves the choice of the local port to the system.
  if (!from.empty() && !SocketAddress(from, 0, source, sourceSize)) return -1;
  const int fd = socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The source address has to be bound before connect, which would otherwise pick one itself.
  // Addresses of different families fail here and give -1.
  if ((!from.empty() && bind(fd, reinterpret_cast<sockaddr*>(&source), sourceSize) != 0) ||
      connect(fd, reinterpret_cast<sockaddr*>(&target), targetSize) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<TTcpEnd> TcpEnd(int localPort, int remotePort) {
  // The tables write an end as a hexadecimal address, a colon and a hexadecimal port:
  // "0100007F:1F90" gives 0x1F90, which is 8080.
  const auto port = [](const std::string& address) {
    return std::stoi(address.substr(address.find(':') + 1), nullptr, 16);
  };
  for (const char* name : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream table(name);
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues;
      fields >> slot >> local >> remote >> state >> queues;
      // Both ports must match, since a server's listening socket and its other connections share
      // the same local port.
      if (port(local) != localPort || port(remote) != remotePort) continue;
      const std::size_t colon = queues.find(':');
      // The queue field holds the send queue before the colon and the receive queue after it, in
      // hexadecimal: "00000010:00000005" gives 16 unacknowledged and 5 unread bytes.
      return TTcpEnd{std::stoi(state, nullptr, 16), std::stol(queues.substr(0, colon), nullptr, 16),
                     std::stol(queues.substr(colon + 1), nullptr, 16)};
    }
  }
  return std::nullopt;
}

void PrintTo(const Reply& reply, std::ostream* out) {
  switch (reply.end) {
    case Reply::End::kAnswer:
      *out << "answer \"" << reply.document << "\" + 0 byte";
      break;
    case Reply::End::kClosed:
      *out << "closed by the server";
      if (!reply.document.empty()) *out << " after \"" << reply.document << "\" without 0 byte";
      break;
    case Reply::End::kTimeout:
      *out << "no answer and no close in time";
      if (!reply.document.empty()) *out << " after \"" << reply.document << "\"";
      break;
  }
}

LoopbackClient::LoopbackClient(int port) : port_(port), fd_(Connect(port)) {}

LoopbackClient::LoopbackClient(int port, const std::string& to, const std::string& from)
    : port_(port), fd_(Connect(port, to, from)) {}

LoopbackClient::~LoopbackClient() {
  Close();
}

void LoopbackClient::Close() {
  if (fd_ >= 0) close(fd_);
  // With -1 a second Close does nothing, Send writes nothing and Read reports kClosed at once.
  fd_ = -1;
}

void LoopbackClient::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would by default end the process. A send may take only part of the bytes, hence the loop.
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

Reply LoopbackClient::Read(int patienceMs) {
  Reply reply;
  // The text keeps this reply unequal to Closed(), whose document is empty.
  if (fd_ < 0) return {Reply::End::kClosed, "(the connection was never made)"};
  for (;;) {
    // Looks in pending_ before the socket, because one recv can bring several answers: after "A",
    // 0, "B", 0 this call returns "A" and the next returns "B" without waiting.
    const auto zero = pending_.find('\0');
    if (zero != std::string::npos) {
      reply.end = Reply::End::kAnswer;
      reply.document = pending_.substr(0, zero);
      pending_.erase(0, zero + 1);
      return reply;
    }
    pollfd fd{fd_, POLLIN, 0};
    // The patience starts anew with each poll, so it limits the silence between two pieces and not
    // the whole read.
    const int ready = poll(&fd, 1, patienceMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      reply.end = Reply::End::kTimeout;
      // Copied and not moved: the partial answer stays in pending_, so a later Read can still
      // complete it.
      reply.document = pending_;
      return reply;
    }
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // end of stream or reset
      reply.end = Reply::End::kClosed;
      reply.document = std::move(pending_);
      pending_.clear();
      return reply;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool LoopbackClient::WaitUntilRead(int patienceMs) const {
  sockaddr_storage own{};
  socklen_t size = sizeof own;
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &size) != 0) return false;
  const int ownPort =
      ntohs(own.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&own)->sin6_port
                                      : reinterpret_cast<const sockaddr_in*>(&own)->sin_port);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  for (;;) {
    // This end is looked up before the server's. Once nothing is unacknowledged here, all bytes
    // sent have reached the server's queue, so an empty queue seen afterwards means they were
    // read. In the reverse order, bytes arriving between the two lookups could be missed. An end
    // that is not found counts as not finished yet.
    const std::optional<TTcpEnd> here = TcpEnd(ownPort, port_);
    const std::optional<TTcpEnd> there = TcpEnd(port_, ownPort);
    if (here && there && here->Unacknowledged == 0 && there->Unread == 0) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
}

bool Accepts(int port) {
  const int fd = Connect(port);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string Frame(const std::string& document) {
  // The count and character form is needed because the literal "\0" would be taken as an empty C
  // string and add nothing.
  return document + std::string(1, '\0');
}

}  // namespace testsupport
