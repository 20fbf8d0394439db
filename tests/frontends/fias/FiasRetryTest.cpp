// The client role's pauses between attempts, on an injected clock: they grow to the longest
// and stay there while the controller keeps failing or flapping, and start over only after a
// link that lived.
#include "frontends/fias/FiasRetry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = TFiasRetry::TClock;

std::vector<TClock::duration> Pauses(TFiasRetry& retry, int count) {
  std::vector<TClock::duration> pauses;
  for (int i = 0; i < count; ++i) pauses.push_back(retry.Next());
  return pauses;
}

TEST(FiasRetryTest, PausesDoubleUpToTheLongestAndStayThere) {
  TFiasRetry retry(1s, 30s, 60s);
  const std::vector<TClock::duration> expected = {1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s};
  EXPECT_EQ(Pauses(retry, 8), expected);
}

TEST(FiasRetryTest, OnlyALinkThatStayedAliveStartsThePausesOver) {
  const TClock::time_point t0{};
  TFiasRetry retry(1s, 30s, 60s);
  Pauses(retry, 4);  // an outage: 1, 2, 4, 8 s

  // A controller that accepts, links and closes again at once: the pauses keep growing.
  retry.Alive(t0);
  retry.Ended(t0 + 59s);
  EXPECT_EQ(retry.Next(), 16s);
  // Connected but never alive: the same.
  retry.Ended(t0 + 120s);
  EXPECT_EQ(retry.Next(), 30s);

  // A link alive for a minute: the next outage is tried at once again.
  retry.Alive(t0 + 200s);
  retry.Ended(t0 + 260s);
  EXPECT_EQ(Pauses(retry, 3), (std::vector<TClock::duration>{1s, 2s, 4s}));
}

}  // namespace
