#include "net/ConnectionTable.h"

#include <asio/post.hpp>

#include <chrono>

TConnectionTable::TAdmission TConnectionTable::Admit(const TIpAddress& peer,
                                                     const std::shared_ptr<TConnectionLink>& link) {
  std::lock_guard lock(Mutex_);
  // Checked under the lock that Stop takes to close the connections: a connection is either
  // on the table when Stop closes them or refused here.
  if (Stopping_) return {TAdmit::kStopping, nullptr};
  const TPeerConnections::TAdmission admission = Peers_.Open(peer);
  if (!admission.Id) return {TAdmit::kPeerFull, nullptr};
  link->Id = *admission.Id;
  Links_.emplace(link->Id, link);
  TAdmission admitted;
  if (admission.Evicted) admitted.Evicted = Links_.at(*admission.Evicted);
  return admitted;
}

void TConnectionTable::SetIdle(const TConnectionLink& link, bool idle) {
  std::lock_guard lock(Mutex_);
  Peers_.SetIdle(link.Id, idle);
}

void TConnectionTable::Remove(const TConnectionLink& link) {
  {
    std::lock_guard lock(Mutex_);
    Links_.erase(link.Id);
    Peers_.Close(link.Id);
  }
  Ended_.notify_all();
}

std::size_t TConnectionTable::Count() const {
  std::lock_guard lock(Mutex_);
  return Links_.size();
}

void TConnectionTable::Stop() {
  Stopping_ = true;
  std::lock_guard lock(Mutex_);
  for (const auto& entry : Links_) {
    std::shared_ptr<TConnectionLink> link = entry.second;
    asio::post(link->Socket.get_executor(), [link] { link->CloseUnlessBusy(); });
  }
}

void TConnectionTable::HandOffBegins() {
  std::lock_guard lock(Mutex_);
  ++HandOffs_;
}

void TConnectionTable::HandOffEnds() {
  // Notified under the lock: the device worker calls this, and once it lets go of the lock
  // the stop may end and the table go.
  std::lock_guard lock(Mutex_);
  --HandOffs_;
  Ended_.notify_all();
}

bool TConnectionTable::WaitEnded(int timeoutMs) {
  // Checked every 250 ms at most, until every connection has ended (and the device worker has
  // let go of the io_context) or the time is up.
  std::unique_lock lock(Mutex_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!Links_.empty() || HandOffs_ > 0) {
    if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    Ended_.wait_for(lock, std::chrono::milliseconds(250));
  }
  return true;
}
