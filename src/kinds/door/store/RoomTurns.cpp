/*
 * Keeps a line of numbered places and a taken mark per room, both guarded by one mutex. Join
 * appends a number; a take that succeeds removes it from the front and marks the room taken. The
 * handles it returns undo their part through Leave or Give, which wake the waiters to test their
 * condition again, so the TRoomTurns must outlive them.
 */
#include "kinds/door/store/RoomTurns.h"

#include <algorithm>
#include <utility>

TRoomPlace::TRoomPlace(TRoomPlace&& other) noexcept
    : Turns_(std::exchange(other.Turns_, nullptr)),
      Room_(std::move(other.Room_)),
      Number_(other.Number_) {}

TRoomPlace& TRoomPlace::operator=(TRoomPlace&& other) noexcept {
  if (this != &other) {
    // The place held so far must leave its line first, or its number would stay there and block
    // those behind it.
    Leave();
    Turns_ = std::exchange(other.Turns_, nullptr);
    Room_ = std::move(other.Room_);
    Number_ = other.Number_;
  }
  return *this;
}

void TRoomPlace::Leave() {
  // Turns_ is cleared before the call, so a second Leave, or the destructor after it, does
  // nothing.
  if (TRoomTurns* turns = std::exchange(Turns_, nullptr)) turns->Leave(Room_, Number_);
}

TRoomTurns::TTurn::TTurn(TTurn&& other) noexcept
    : Turns_(std::exchange(other.Turns_, nullptr)), Room_(std::move(other.Room_)) {}

TRoomTurns::TTurn& TRoomTurns::TTurn::operator=(TTurn&& other) noexcept {
  if (this != &other) {
    Release();
    Turns_ = std::exchange(other.Turns_, nullptr);
    Room_ = std::move(other.Room_);
  }
  return *this;
}

void TRoomTurns::TTurn::Release() {
  if (TRoomTurns* turns = std::exchange(Turns_, nullptr)) turns->Give(Room_);
}

TRoomPlace TRoomTurns::Join(const std::string& room) {
  std::lock_guard lock(Mutex_);
  const uint64_t number = NextPlace_++;
  Lines_[room].push_back(number);
  return TRoomPlace(this, room, number);
}

void TRoomTurns::JoinAndPost(const std::string& room, const std::function<void(TRoomPlace)>& post) {
  std::lock_guard arrivals(Arrivals_);
  // Join has released Mutex_ by the time post runs; only Arrivals_ is still held.
  post(Join(room));
}

TRoomTurns::TTurn TRoomTurns::TryTake(const std::string& room) {
  std::lock_guard lock(Mutex_);
  // Looks only at the taken mark, so it can succeed while places wait in the room's line.
  if (!Taken_.insert(room).second) return {};
  return TTurn(this, room);
}

TRoomTurns::TTurn TRoomTurns::Take(const std::string& room,
                                   std::optional<TClock::time_point> deadline) {
  std::unique_lock lock(Mutex_);
  const auto free = [&] { return !Taken_.contains(room); };
  if (deadline) {
    // The condition is tested before the deadline counts, so a deadline already past still gets a
    // free room.
    if (!Given_.wait_until(lock, *deadline, free)) return {};
  } else {
    Given_.wait(lock, free);
  }
  Taken_.insert(room);
  return TTurn(this, room);
}

TRoomTurns::TTurn TRoomTurns::TryTake(TRoomPlace& place) {
  std::lock_guard lock(Mutex_);
  if (!PlaceMayTake(place)) return {};
  return Spend(place);
}

TRoomTurns::TTurn TRoomTurns::Take(TRoomPlace& place, std::optional<TClock::time_point> deadline) {
  std::unique_lock lock(Mutex_);
  const auto first = [&] { return PlaceMayTake(place); };
  if (deadline) {
    if (!Given_.wait_until(lock, *deadline, first)) return {};
  } else {
    Given_.wait(lock, first);
  }
  return Spend(place);
}

bool TRoomTurns::PlaceMayTake(const TRoomPlace& place) const {
  if (place.Turns_ != this || Taken_.contains(place.Room_)) return false;
  const auto line = Lines_.find(place.Room_);
  // front() is valid because a line that becomes empty is erased at once.
  return line != Lines_.end() && line->second.front() == place.Number_;
}

TRoomTurns::TTurn TRoomTurns::Spend(TRoomPlace& place) {
  const auto line = Lines_.find(place.Room_);
  line->second.pop_front();
  if (line->second.empty()) Lines_.erase(line);
  // Cleared directly, since place.Leave() would lock Mutex_ again, which the caller holds.
  place.Turns_ = nullptr;
  Taken_.insert(place.Room_);
  return TTurn(this, place.Room_);
}

void TRoomTurns::Give(const std::string& room) {
  {
    std::lock_guard lock(Mutex_);
    Taken_.erase(room);
  }
  // Waiters for all rooms share Given_, so waking just one could pick a thread waiting for another
  // room.
  Given_.notify_all();
}

void TRoomTurns::Leave(const std::string& room, uint64_t number) {
  {
    std::lock_guard lock(Mutex_);
    const auto line = Lines_.find(room);
    if (line == Lines_.end()) return;
    // The place may stand anywhere: with 4, 7, 9 in line, removing 4 makes 7 first, while removing
    // 7 leaves 4 first.
    std::erase(line->second, number);
    if (line->second.empty()) Lines_.erase(line);
  }
  Given_.notify_all();
}
