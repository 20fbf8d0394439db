/*
 * Keeps two maps in step, each peer's id sets and each id's peer, so that SetIdle and Close need
 * only the id. Open makes room through Close before it enters the new id.
 */
#include "net/PeerConnections.h"

TPeerConnections::TAdmission TPeerConnections::Open(const TIpAddress& peer) {
  TAdmission admission;
  if (const auto it = Peers_.find(peer);
      Cap_ > 0 && it != Peers_.end() && it->second.All.size() >= Cap_) {
    if (it->second.Idle.empty()) return admission;
    admission.Evicted = *it->second.Idle.begin();
    // With a cap of 1 this empties the peer and erases its entry, so `it` must not be used after
    // it; Peers_[peer] below makes a new entry.
    Close(*admission.Evicted);
  }
  const TId id = Next_++;
  TPeer& entry = Peers_[peer];
  entry.All.insert(id);
  entry.Idle.insert(id);
  Owners_.emplace(id, peer);
  admission.Id = id;
  return admission;
}

void TPeerConnections::SetIdle(TId id, bool idle) {
  const auto owner = Owners_.find(id);
  if (owner == Owners_.end()) return;
  TPeer& entry = Peers_.at(owner->second);
  if (idle)
    entry.Idle.insert(id);
  else
    entry.Idle.erase(id);
}

void TPeerConnections::Close(TId id) {
  const auto owner = Owners_.find(id);
  if (owner == Owners_.end()) return;
  const auto peer = Peers_.find(owner->second);
  peer->second.All.erase(id);
  peer->second.Idle.erase(id);
  // A peer without connections is forgotten: the table holds only what is open.
  if (peer->second.All.empty()) Peers_.erase(peer);
  Owners_.erase(owner);
}

std::size_t TPeerConnections::Count(const TIpAddress& peer) const {
  const auto it = Peers_.find(peer);
  return it == Peers_.end() ? 0 : it->second.All.size();
}
