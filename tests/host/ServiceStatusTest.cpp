// The service's status line: what each request came to, the counts, and the figures asked of
// the device, the store and the settings.
#include "host/ServiceStatus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

using ::testing::HasSubstr;
using TOutcome = TServiceStatus::TOutcome;

class TNullConnection : public TConnection {
 public:
  void Write(const std::string& bytes) override { Written += bytes; }
  std::string Written;
};

// A handler that answers with a set document and outcome, none, or raises.
class TScriptedHandler : public TMessageHandler {
 public:
  TScriptedHandler(std::string answer, std::optional<TOutcomeResult> outcome, bool raise = false)
      : Answer_(std::move(answer)), Outcome_(outcome), Raise_(raise) {}
  void HandleRequest(TConnection& connection, const std::string&) override {
    if (!Answer_.empty()) connection.Write(Answer_);
    if (Raise_) throw std::runtime_error("request error");
  }
  void AnswerFailed(TConnection& connection, const std::string& request) override {
    HandleRequest(connection, request);
  }
  std::optional<TOutcomeResult> Outcome() const override { return Outcome_; }

 private:
  std::string Answer_;
  std::optional<TOutcomeResult> Outcome_;
  bool Raise_;
};

const std::string kOk =
    "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode><ResultMessage>发卡成功"
    "</ResultMessage><CardNo>1</CardNo></DoorResponse>";
const std::string kFailed =
    "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode><ResultMessage>发卡失败"
    "</ResultMessage><CardNo>0</CardNo></DoorResponse>";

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

// Counted handlers pass their answers on and count them; one that raises counts as failed and
// its error still reaches the pipeline. The line shows the last one's outcome and time.
TEST(ServiceStatus, CountsTheRequestsOfItsHandlers) {
  TServiceStatus::TSources sources;
  sources.Now = [] { return TServiceStatus::TClock::from_time_t(1800000000); };
  TServiceStatus status("door", 8886, sources);
  EXPECT_EQ(status.Line(), "door on port 8886: 0 answered, 0 failed");

  TNullConnection connection;
  status.Counted(std::make_unique<TScriptedHandler>(kOk, TOutcomeResult::Done))
      ->HandleRequest(connection, "r");
  EXPECT_EQ(connection.Written, kOk);
  status.Counted(std::make_unique<TScriptedHandler>(kOk, TOutcomeResult::Done))
      ->AnswerFailed(connection, "r");
  status.Counted(std::make_unique<TScriptedHandler>(kFailed, TOutcomeResult::Failed))
      ->HandleRequest(connection, "r");
  EXPECT_THAT(status.Line(), HasSubstr(": 2 answered, 1 failed; last request "));
  EXPECT_THAT(status.Line(), ::testing::EndsWith(" failed"));
  auto raising = status.Counted(std::make_unique<TScriptedHandler>("", std::nullopt, true));
  EXPECT_THROW(raising->HandleRequest(connection, "r"), std::runtime_error);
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
