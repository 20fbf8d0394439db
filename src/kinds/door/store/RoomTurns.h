// One card at a time per room: the turn a card takes for its room while it reads and sets the
// room's start time, shared by every encoder of a run. Different rooms never wait for each
// other.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class TRoomTurns {
 public:
  using TClock = std::chrono::steady_clock;

  // A room's turn, held until it is destroyed or moved from; empty when the wait for the room
  // ended without it.
  class TTurn {
   public:
    TTurn() = default;
    ~TTurn() { Release(); }
    TTurn(TTurn&& other) noexcept;
    TTurn& operator=(TTurn&& other) noexcept;
    TTurn(const TTurn&) = delete;
    TTurn& operator=(const TTurn&) = delete;

    bool Held() const { return Turns_ != nullptr; }
    // Gives the turn back now.
    void Release();

   private:
    friend class TRoomTurns;
    TTurn(TRoomTurns* turns, std::string room) : Turns_(turns), Room_(std::move(room)) {}
    TRoomTurns* Turns_ = nullptr;
    std::string Room_;
  };

  // The room's turn at once, or an empty one when another card has it.
  TTurn TryTake(const std::string& room);
  // Waits for the room's turn until `deadline` (none: as long as it takes); an empty turn when
  // the deadline passed first. A thread holds one room's turn at a time, so no two waits can
  // hold each other up.
  TTurn Take(const std::string& room, std::optional<TClock::time_point> deadline);

 private:
  void Give(const std::string& room);

  std::mutex Mutex_;
  std::condition_variable Given_;
  // The rooms whose turn a card holds.
  std::set<std::string> Taken_;
};
