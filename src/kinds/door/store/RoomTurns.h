// One card at a time per room: the turn a card takes for its room while it reads and sets the
// room's start time, shared by every encoder of a run. Different rooms never wait for each
// other.
//
// A room's turns go in the order its requests arrived, not in the order the encoders get to
// them: a request takes a place in its room's line when it arrives (TRoomPlace), and a turn
// taken with a place is given only when the room is free and the place is first in the line.
// Otherwise a copy sent to a free encoder would overtake the new card of its room still queued
// behind another card at a busy encoder, and carry the stay before's start.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class TRoomTurns;

// A request's place in its room's line, held until it is destroyed, moved from, left, or
// spent on the room's turn; empty when it holds none.
class TRoomPlace {
 public:
  TRoomPlace() = default;
  ~TRoomPlace() { Leave(); }
  TRoomPlace(TRoomPlace&& other) noexcept;
  TRoomPlace& operator=(TRoomPlace&& other) noexcept;
  TRoomPlace(const TRoomPlace&) = delete;
  TRoomPlace& operator=(const TRoomPlace&) = delete;

  bool Held() const { return Turns_ != nullptr; }
  // The room whose line it is.
  const std::string& Room() const { return Room_; }
  // Leaves the line now; the places behind move up.
  void Leave();

 private:
  friend class TRoomTurns;
  TRoomPlace(TRoomTurns* turns, std::string room, uint64_t number)
      : Turns_(turns), Room_(std::move(room)), Number_(number) {}
  TRoomTurns* Turns_ = nullptr;
  std::string Room_;
  uint64_t Number_ = 0;
};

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

  // A place at the end of the room's line.
  TRoomPlace Join(const std::string& room);
  // Joins the room's line and hands the place to `post`, which queues the request at its
  // encoder, both under one lock of the whole run: the places are then taken in the order the
  // requests are queued, at every encoder and for every room. That is what keeps the encoders
  // from waiting for each other: the earliest place still held has nothing ahead of it in its
  // encoder's queue that holds a place (it would be earlier), so its encoder gets to it, and it
  // is first in its room's line, so it has the turn once the card writing for the room is
  // done. Joining and queueing apart, encoder 1 could queue room A's request ahead of room B's
  // while encoder 2 queues B's ahead of A's, each taking its place in the other order, and
  // each encoder would wait for a request queued behind the other's. `post` must not join a
  // line itself.
  void JoinAndPost(const std::string& room, const std::function<void(TRoomPlace)>& post);

  // The room's turn at once, or an empty one when another card has it.
  TTurn TryTake(const std::string& room);
  // Waits for the room's turn until `deadline` (none: as long as it takes); an empty turn when
  // the deadline passed first. A thread holds one room's turn at a time, so no two waits can
  // hold each other up.
  TTurn Take(const std::string& room, std::optional<TClock::time_point> deadline);
  // As TryTake and Take, for the place's room and given only when the place is also the first
  // of the line; the place is spent on the turn (the next place becomes the first), and kept
  // when the turn is not given.
  TTurn TryTake(TRoomPlace& place);
  TTurn Take(TRoomPlace& place, std::optional<TClock::time_point> deadline);

 private:
  friend class TRoomPlace;
  void Give(const std::string& room);
  void Leave(const std::string& room, uint64_t number);
  // Whether the place may have the room's turn now; under Mutex_.
  bool PlaceMayTake(const TRoomPlace& place) const;
  // The place's turn, the place spent; under Mutex_ and when PlaceMayTake.
  TTurn Spend(TRoomPlace& place);

  // Held while a request joins a line and is queued at its encoder (JoinAndPost); a lock of its
  // own, so that queueing the work never waits for a turn being taken or given.
  std::mutex Arrivals_;
  std::mutex Mutex_;
  std::condition_variable Given_;
  // The rooms whose turn a card holds.
  std::set<std::string> Taken_;
  // The places of each room with a line, first first; a room leaves the map with its last
  // place.
  std::map<std::string, std::deque<uint64_t>> Lines_;
  uint64_t NextPlace_ = 0;
};
