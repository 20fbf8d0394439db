// The rooms' turns: one holder per room, waits that end with the turn or at their deadline,
// and the rooms' lines, whose places get the turn in the order they joined.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kinds/door/store/RoomTurns.h"

namespace {

using namespace std::chrono_literals;

TEST(RoomTurnsTest, ARoomHasOneHolderAtATimeAndOtherRoomsNeverWait) {
  TRoomTurns turns;
  TRoomTurns::TTurn first = turns.TryTake("000101");
  ASSERT_TRUE(first.Held());
  EXPECT_FALSE(turns.TryTake("000101").Held());
  EXPECT_TRUE(turns.TryTake("000102").Held());
  EXPECT_TRUE(turns.Take("000102", TRoomTurns::TClock::now()).Held()) << "given back when dropped";

  // A wait without deadline gets the turn once the holder gives it back; the moved-from turn
  // gives nothing back.
  auto waiting = std::async(std::launch::async, [&] { return turns.Take("000101", {}).Held(); });
  TRoomTurns::TTurn moved = std::move(first);
  first.Release();
  EXPECT_FALSE(turns.TryTake("000101").Held());
  moved.Release();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
  EXPECT_TRUE(turns.TryTake("000101").Held());
}

TEST(RoomTurnsTest, AWaitEndsEmptyAtItsDeadline) {
  TRoomTurns turns;
  TRoomTurns::TTurn held = turns.TryTake("000101");
  EXPECT_FALSE(turns.Take("000101", TRoomTurns::TClock::now()).Held());
  EXPECT_FALSE(turns.Take("000101", TRoomTurns::TClock::now() + 20ms).Held());
  held.Release();
  EXPECT_TRUE(turns.Take("000101", TRoomTurns::TClock::now() - 1s).Held())
      << "a free room is taken even after the deadline";
}

// A later place waits for an earlier one even while the room is free and the earlier one has
// not asked yet; the place is spent on the turn, and the next waits for the turn to be given
// back. A turn without a place needs the room free only, and another room's line holds up
// nothing.
TEST(RoomTurnsTest, PlacesGetTheTurnInTheOrderTheyJoined) {
  TRoomTurns turns;
  TRoomPlace first = turns.Join("000101");
  TRoomPlace second = turns.Join("000101");
  EXPECT_FALSE(turns.TryTake(second).Held());
  EXPECT_TRUE(second.Held()) << "kept when the turn is not given";
  auto waiting = std::async(std::launch::async, [&] { return turns.Take(second, {}).Held(); });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout) << "given before the first";
  EXPECT_TRUE(turns.TryTake("000101").Held()) << "without a place the room's line is not asked";
  TRoomPlace other = turns.Join("000102");
  EXPECT_TRUE(turns.TryTake(other).Held()) << "another room's line";

  TRoomPlace moved = std::move(first);
  first.Leave();
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout) << "a moved-from place left";
  TRoomTurns::TTurn turn = turns.TryTake(moved);
  ASSERT_TRUE(turn.Held());
  EXPECT_FALSE(moved.Held()) << "spent on the turn";
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout) << "given while held";
  turn.Release();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
}

// A place that leaves (or goes) lets the places behind it move up; a wait that runs out keeps
// its place.
TEST(RoomTurnsTest, APlaceLeftLetsTheNextIn) {
  TRoomTurns turns;
  auto first = std::make_unique<TRoomPlace>(turns.Join("000101"));
  TRoomPlace second = turns.Join("000101");
  TRoomPlace third = turns.Join("000101");
  EXPECT_FALSE(turns.Take(third, TRoomTurns::TClock::now() + 20ms).Held());
  EXPECT_TRUE(third.Held());

  auto waiting = std::async(std::launch::async, [&] { return turns.Take(third, {}).Held(); });
  second.Leave();
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout) << "the first is still there";
  first.reset();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
}

// Joining a line and queueing the request is one step for the whole run, whatever the room:
// a second request is not queued while the first is being queued, and the places handed over
// are held.
TEST(RoomTurnsTest, JoinAndPostQueuesOneRequestAtATime) {
  TRoomTurns turns;
  std::mutex mutex;
  std::vector<TRoomPlace> queue;
  const auto enqueue = [&](TRoomPlace place) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(place));
  };
  std::promise<void> entered, release;
  auto first = std::async(std::launch::async, [&] {
    turns.JoinAndPost("000101", [&](TRoomPlace place) {
      entered.set_value();
      release.get_future().wait();
      enqueue(std::move(place));
    });
  });
  entered.get_future().wait();
  auto second = std::async(std::launch::async, [&] { turns.JoinAndPost("000102", enqueue); });
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
  release.set_value();
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  first.get();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].Room(), "000101");
  EXPECT_EQ(queue[1].Room(), "000102");
  EXPECT_TRUE(queue[0].Held() && queue[1].Held());
}

}  // namespace
