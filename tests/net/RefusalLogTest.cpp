// The refusals' log lines: one a minute in all, with the count of those not written.
#include "net/RefusalLog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

TRefusalLog::TTime At(std::chrono::milliseconds since) {
  return TRefusalLog::TTime(since);
}

TEST(RefusalLog, OneLineAMinuteInAllWithTheCountNotWritten) {
  TRefusalLog log;
  const struct {
    std::chrono::milliseconds at;
    const char* line;
    std::optional<std::string> written;
  } refusals[] = {
      {0ms, "a", "a"},
      {1ms, "b", std::nullopt},
      {59'999ms, "c", std::nullopt},
      {60'000ms, "d", "d (此前另有 2 次拒绝连接未记录)"},
      {60'001ms, "e", std::nullopt},
      {200'000ms, "f", "f (此前另有 1 次拒绝连接未记录)"},
      {260'000ms, "g", "g"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(log.Refused(r.line, At(r.at)), r.written);
  }
  EXPECT_EQ(log.Rest(), std::nullopt);
  EXPECT_EQ(log.Refused("h", At(260'001ms)), std::nullopt);
  EXPECT_EQ(log.Rest(), "另有 1 次拒绝连接未记录");
  EXPECT_EQ(log.Rest(), std::nullopt);
}

// A flood from a new address at every refusal, 1,500 a second for two minutes, writes three
// lines that account for every refusal.
TEST(RefusalLog, AFloodOfDistinctPeersWritesALineAMinute) {
  TRefusalLog log;
  std::vector<std::string> lines;
  constexpr int kRefusals = 180'000;
  for (int i = 0; i < kRefusals; ++i)
    if (auto line =
            log.Refused("peer " + std::to_string(i), At(std::chrono::milliseconds(i * 2 / 3))))
      lines.push_back(*line);
  if (auto rest = log.Rest()) lines.push_back(*rest);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "peer 0");
  EXPECT_EQ(lines[1], "peer 90000 (此前另有 89999 次拒绝连接未记录)");
  EXPECT_EQ(lines[2], "另有 89999 次拒绝连接未记录");
}

}  // namespace
