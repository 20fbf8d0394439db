/*
 * Keeps one listening socket for the object's lifetime and at most one link at a time; Accept and
 * Connect both drop the present link before they make a new one. Received bytes pass through
 * reader_ into frames_, from which Next decodes one record per call, and NextOf, ClosedByService
 * and Link are loops over Next. Each loop sets one deadline and hands Next what is left of it, so
 * skipped records do not prolong the wait.
 */
#include "FiasController.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as no limit; with 0 it still reports data
// that is already there.
int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

FiasController::FiasController(std::string codePage) : codePage_(std::move(codePage)) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose, so getsockname must follow bind to learn the number; on a
  // failure port_ stays 0 and nothing is thrown.
  addr.sin_port = 0;
  socklen_t size = sizeof addr;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
      listen(listenFd_, 4) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
    return;
  port_ = ntohs(addr.sin_port);
}

FiasController::~FiasController() {
  Close();
  if (listenFd_ >= 0) close(listenFd_);
}

bool FiasController::Accept(int patienceMs) {
  Close();
  pollfd waiting{listenFd_, POLLIN, 0};
  if (poll(&waiting, 1, patienceMs) != 1) return false;
  fd_ = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  return fd_ >= 0;
}

bool FiasController::Connect(int port) {
  Close();
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
  Close();
  return false;
}

void FiasController::Send(const std::string& recordText) {
  const auto record = ParseFiasRecord(recordText);
  // Text that does not parse as a record goes out unchanged, without framing or encoding.
  SendBytes(record ? EncodeFiasRecord(*record, codePage_) : recordText);
}

void FiasController::SendBytes(const std::string& bytes) {
  size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

std::optional<TFiasRecord> FiasController::Next(int patienceMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(patienceMs);
  for (;;) {
    // Queued frames come before the check of ended_, so records received ahead of the close are
    // still handed out; a frame that does not decode is skipped.
    while (!frames_.empty()) {
      const std::string bytes = std::move(frames_.front());
      frames_.pop_front();
      if (auto record = DecodeFiasRecord(bytes, codePage_)) return record;
    }
    if (fd_ < 0 || ended_) return std::nullopt;
    pollfd readable{fd_, POLLIN, 0};
    if (poll(&readable, 1, MsLeft(deadline)) != 1) return std::nullopt;
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      ended_ = true;
      return std::nullopt;
    }
    for (auto& frame : reader_.Feed(std::string_view(buffer, static_cast<size_t>(n))))
      if (!frame.Overlong) frames_.push_back(std::move(frame.Bytes));
  }
}

std::optional<TFiasRecord> FiasController::NextOf(const std::string& id, int patienceMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(patienceMs);
  while (auto record = Next(MsLeft(deadline)))
    if (record->Id == id) return record;
  return std::nullopt;
}

bool FiasController::ClosedByService(int patienceMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(patienceMs);
  while (Next(MsLeft(deadline))) {
  }
  // Next returns empty both for a timeout and for an end; ended_ tells them apart.
  return ended_;
}

std::vector<TFiasRecord> FiasController::Link(int patienceMs) {
  std::vector<TFiasRecord> records;
  Send("LS|DA261217|TI101500|");
  const auto deadline = Clock::now() + std::chrono::milliseconds(patienceMs);
  while (auto record = Next(MsLeft(deadline))) {
    records.push_back(*record);
    if (record->Id == "LA") {
      Send("LA|DA261217|TI101500|");
      break;
    }
  }
  return records;
}

void FiasController::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // What was buffered from the old link goes too, so it cannot turn up as records of the next one.
  ended_ = false;
  frames_.clear();
  reader_.Reset();
}

}  // namespace testsupport
