// The rooms' turns: one holder per room, waits that end with the turn or at their deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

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

}  // namespace
