// The table of each peer's connections behind the cap per client.
#include "net/PeerConnections.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TIpAddress Peer(uint8_t last) {
  return TIpAddress::V4Of({10, 0, 0, last});
}

// Past its cap a peer's oldest idle connection makes room; with none idle the new one is
// refused. Other peers count on their own, and ended or evicted connections leave the table.
TEST(PeerConnections, APeerPastItsCapLosesItsOldestIdleConnectionOrIsRefused) {
  TPeerConnections table(2);
  const auto first = table.Open(Peer(1));
  const auto second = table.Open(Peer(1));
  ASSERT_TRUE(first.Id && second.Id);
  EXPECT_FALSE(first.Evicted || second.Evicted);
  EXPECT_TRUE(table.Open(Peer(2)).Id) << "another peer has a cap of its own";

  // The oldest is busy: the next oldest idle one goes.
  table.SetIdle(*first.Id, false);
  const auto third = table.Open(Peer(1));
  ASSERT_TRUE(third.Id);
  EXPECT_EQ(third.Evicted, second.Id);
  EXPECT_EQ(table.Count(Peer(1)), 2u);

  // Back to idle, it is the oldest idle one again.
  table.SetIdle(*first.Id, true);
  table.SetIdle(*third.Id, false);
  const auto fourth = table.Open(Peer(1));
  EXPECT_EQ(fourth.Evicted, first.Id);

  // None idle: refused, and nothing leaves.
  table.SetIdle(*fourth.Id, false);
  const auto refused = table.Open(Peer(1));
  EXPECT_FALSE(refused.Id);
  EXPECT_FALSE(refused.Evicted);
  EXPECT_EQ(table.Count(Peer(1)), 2u);

  // An ended connection makes room; an evicted one's end changes nothing.
  table.Close(*second.Id);
  table.SetIdle(*second.Id, true);
  EXPECT_EQ(table.Count(Peer(1)), 2u);
  table.Close(*third.Id);
  const auto fifth = table.Open(Peer(1));
  EXPECT_TRUE(fifth.Id);
  EXPECT_FALSE(fifth.Evicted);

  table.Close(*fourth.Id);
  table.Close(*fifth.Id);
  EXPECT_EQ(table.Count(Peer(1)), 0u);
}

// Of several idle connections the oldest goes: the newest is the likeliest to be about to send
// its request.
TEST(PeerConnections, OfSeveralIdleConnectionsTheOldestIsEvicted) {
  TPeerConnections table(3);
  const auto first = table.Open(Peer(1));
  const auto second = table.Open(Peer(1));
  const auto third = table.Open(Peer(1));
  ASSERT_TRUE(first.Id && second.Id && third.Id);

  const auto fourth = table.Open(Peer(1));
  ASSERT_TRUE(fourth.Id);
  EXPECT_EQ(fourth.Evicted, first.Id);

  // A busy one is passed over for the oldest idle one after it, never the newest.
  table.SetIdle(*second.Id, false);
  const auto fifth = table.Open(Peer(1));
  EXPECT_EQ(fifth.Evicted, third.Id);
  const auto sixth = table.Open(Peer(1));
  EXPECT_EQ(sixth.Evicted, fourth.Id);
  EXPECT_EQ(table.Count(Peer(1)), 3u);
}

TEST(PeerConnections, ACapOfOneAndNoCap) {
  TPeerConnections one(1);
  const auto first = one.Open(Peer(1));
  const auto second = one.Open(Peer(1));
  EXPECT_EQ(second.Evicted, first.Id);
  EXPECT_EQ(one.Count(Peer(1)), 1u);

  TPeerConnections none(0);
  for (int i = 0; i < 1000; ++i) {
    const auto admission = none.Open(Peer(1));
    ASSERT_TRUE(admission.Id);
    ASSERT_FALSE(admission.Evicted);
    none.SetIdle(*admission.Id, false);
  }
  EXPECT_EQ(none.Count(Peer(1)), 1000u);
}

}  // namespace
