// The service's status line: what each request came to, the counts, and the figures asked of
// the device, the store and the settings.
#include "service/ServiceStatus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using ::testing::HasSubstr;
using TOutcome = TServiceStatus::TOutcome;

// Only a carried-out operation counts as answered; an answer's bytes are never read again.
TEST(ServiceStatus, TellsWhatAnOutcomeCameTo) {
  const struct {
    const char* name;
    std::optional<TOutcomeResult> result;
    TOutcome outcome;
  } cases[] = {
      {"done", TOutcomeResult::Done, TOutcome::Answered},
      {"failed", TOutcomeResult::Failed, TOutcome::FailedAnswer},
      {"busy", TOutcomeResult::Busy, TOutcome::FailedAnswer},
      {"refused", TOutcomeResult::Refused, TOutcome::FailedAnswer},
      {"no answer", std::nullopt, TOutcome::NoAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TServiceStatus::OutcomeOf(c.result), c.outcome);
  }
}

// Each request is counted by what it came to; one without an answer counts as failed. The
// line shows the last one's outcome and time.
TEST(ServiceStatus, CountsTheRequests) {
  TServiceStatus::TSources sources;
  sources.Now = [] { return TServiceStatus::TClock::from_time_t(1800000000); };
  TServiceStatus status("door", 8886, sources);
  EXPECT_EQ(status.Line(), "door on port 8886: 0 answered, 0 failed");

  const auto request = [&status](std::optional<TOutcomeResult> result) {
    status.RequestStarted();
    status.RequestEnded(TServiceStatus::OutcomeOf(result));
  };
  request(TOutcomeResult::Done);
  request(TOutcomeResult::Done);
  request(TOutcomeResult::Failed);
  EXPECT_THAT(status.Line(), HasSubstr(": 2 answered, 1 failed; last request "));
  EXPECT_THAT(status.Line(), ::testing::EndsWith(" failed"));
  request(std::nullopt);
  EXPECT_THAT(status.Line(), HasSubstr(": 2 answered, 2 failed; last request "));
  EXPECT_THAT(status.Line(), ::testing::EndsWith(" not answered"));
  EXPECT_THAT(status.Line(),
              ::testing::ContainsRegex("last request 20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9:]{8} "));
}

// The device, a request under way, the store and the password, in that order.
TEST(ServiceStatus, ShowsTheDeviceStoreAndPassword) {
  bool failing = true;
  bool defaultPassword = true;
  TServiceStatus::TSources sources;
  sources.Device = [] { return std::string("encoder port open"); };
  sources.Store = [&] {
    return std::string(failing ? "store failing, 3 pending writes" : "store working");
  };
  sources.DefaultPassword = [&] { return defaultPassword; };
  TServiceStatus status("door", 8886, sources);
  EXPECT_EQ(status.Line(),
            "door on port 8886: 0 answered, 0 failed; encoder port open; store failing, 3 "
            "pending writes; default password still in use");
  status.RequestStarted();
  failing = false;
  defaultPassword = false;
  EXPECT_EQ(status.Line(),
            "door on port 8886: 0 answered, 0 failed; encoder port open, request under way; "
            "store working");
  status.RequestEnded(TOutcome::Answered);
  EXPECT_THAT(status.Line(), HasSubstr("1 answered, 0 failed; encoder port open; store working; "
                                       "last request "));

  TServiceStatus withoutDevice("police", 8885, {});
  withoutDevice.RequestStarted();
  EXPECT_EQ(withoutDevice.Line(), "police on port 8885: 0 answered, 0 failed; request under way");
}

}  // namespace
