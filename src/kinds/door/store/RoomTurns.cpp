#include "kinds/door/store/RoomTurns.h"

#include <utility>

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

TRoomTurns::TTurn TRoomTurns::TryTake(const std::string& room) {
  std::lock_guard lock(Mutex_);
  if (!Taken_.insert(room).second) return {};
  return TTurn(this, room);
}

TRoomTurns::TTurn TRoomTurns::Take(const std::string& room,
                                   std::optional<TClock::time_point> deadline) {
  std::unique_lock lock(Mutex_);
  const auto free = [&] { return !Taken_.contains(room); };
  if (deadline) {
    if (!Given_.wait_until(lock, *deadline, free)) return {};
  } else {
    Given_.wait(lock, free);
  }
  Taken_.insert(room);
  return TTurn(this, room);
}

void TRoomTurns::Give(const std::string& room) {
  {
    std::lock_guard lock(Mutex_);
    Taken_.erase(room);
  }
  Given_.notify_all();
}
