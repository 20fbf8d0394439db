/*
 * Counts requests and describes the service in one line of text. A counted handler wraps the real
 * one, records what it writes, and reports the start and the end of each request; the outcome is
 * judged from the recorded text. The counters, the last outcome and its time share one mutex,
 * since requests and the reader of the line may be on different threads. Each start needs exactly
 * one matching end, or the line goes on showing a request under way.
 */
#include "host/ServiceStatus.h"

#include <ctime>
#include <exception>
#include <utility>

namespace {

// The handler's connection, keeping what went out on it.
class TRecordingConnection : public TConnection {
 public:
  explicit TRecordingConnection(TConnection& connection) : Connection_(connection) {}

  void Write(const std::string& bytes) override {
    // Kept to judge the outcome afterwards; it shows what the handler wrote, not what the client
    // received.
    Written += bytes;
    Connection_.Write(bytes);
  }

  std::string Written;

 private:
  TConnection& Connection_;
};

// A handler whose requests the status counts.
class TCountedHandler : public TMessageHandler {
 public:
  TCountedHandler(std::unique_ptr<TMessageHandler> handler, TServiceStatus& status)
      : Handler_(std::move(handler)), Status_(status) {}

  void HandleRequest(TConnection& connection, const std::string& request) override {
    Run(connection, [&](TConnection& c) { Handler_->HandleRequest(c, request); });
  }
  void AnswerFailed(TConnection& connection, const std::string& request) override {
    Run(connection, [&](TConnection& c) { Handler_->AnswerFailed(c, request); });
  }

 private:
  // Shared by both handler calls. An exception counts as no answer even if some bytes were already
  // written, and is rethrown so that the caller still sees the request fail.
  template <typename F>
  void Run(TConnection& connection, F work) {
    TRecordingConnection recording(connection);
    Status_.RequestStarted();
    try {
      work(recording);
    } catch (...) {
      Status_.RequestEnded(TServiceStatus::TOutcome::NoAnswer);
      throw;
    }
    Status_.RequestEnded(TServiceStatus::OutcomeOf(recording.Written));
  }

  std::unique_ptr<TMessageHandler> Handler_;
  // Held by reference, so the status must outlive every handler it has wrapped.
  TServiceStatus& Status_;
};

// The text between <name> and </name>; empty when the element is absent.
std::optional<std::string> Element(const std::string& document, const std::string& name) {
  const std::string open = "<" + name + ">";
  const size_t start = document.find(open);
  if (start == std::string::npos) return std::nullopt;
  const size_t from = start + open.size();
  const size_t end = document.find("</" + name + ">", from);
  if (end == std::string::npos) return std::nullopt;
  return document.substr(from, end - from);
}

// Both platform calls fill the caller's own struct instead of a shared static one, so threads
// can't overwrite each other's result; their arguments come in opposite order.
std::string LocalTime(TServiceStatus::TClock::time_point time) {
  const std::time_t t = TServiceStatus::TClock::to_time_t(time);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

TServiceStatus::TServiceStatus(std::string kindName, int port, TSources sources)
    : KindName_(std::move(kindName)), Port_(port), Sources_(std::move(sources)) {}

std::unique_ptr<TMessageHandler> TServiceStatus::Counted(std::unique_ptr<TMessageHandler> handler) {
  // A null handler stays null, so the pipeline still sees that the kind has none and closes the
  // connection.
  if (!handler) return handler;
  return std::make_unique<TCountedHandler>(std::move(handler), *this);
}

void TServiceStatus::RequestStarted() {
  std::lock_guard lock(Mutex_);
  ++UnderWay_;
}

void TServiceStatus::RequestEnded(TOutcome outcome) {
  const auto now = Sources_.Now();
  std::lock_guard lock(Mutex_);
  // An end without a start must not take the count below zero.
  if (UnderWay_ > 0) --UnderWay_;
  // A failed answer and no answer both add to the failed count; only the last outcome keeps them
  // apart.
  if (outcome == TOutcome::Answered)
    ++Answered_;
  else
    ++Failed_;
  LastOutcome_ = outcome;
  LastTime_ = now;
}

// The checks run in order, and the result code decides first. The comparison is exact, so a code
// of 200 with a space beside it is a failure. Text with neither marker counts as answered.
TServiceStatus::TOutcome TServiceStatus::OutcomeOf(const std::string& answer) {
  if (answer.empty()) return TOutcome::NoAnswer;
  // The kinds with a result code: 200 is success, anything else failure.
  if (const auto code = Element(answer, "ResultCode"))
    return *code == "200" ? TOutcome::Answered : TOutcome::FailedAnswer;
  // The police kind answers without its guest when it has none to give.
  if (answer.find("<PoliceResponse>") != std::string::npos)
    return answer.find("<Guest>") != std::string::npos ? TOutcome::Answered
                                                       : TOutcome::FailedAnswer;
  return TOutcome::Answered;
}

// Builds the line section by section, leaving out what has nothing to say. With 3 answered, 1
// failed, no device text, one request running and one write pending, the counts are followed by ";
// request under way; store working, 1 pending write".
std::string TServiceStatus::Line() const {
  std::string line = KindName_ + " on port " + std::to_string(Port_) + ": ";
  std::optional<TOutcome> last;
  TClock::time_point lastTime;
  {
    std::lock_guard lock(Mutex_);
    line += std::to_string(Answered_) + " answered, " + std::to_string(Failed_) + " failed";
    std::string device = Sources_.Device ? Sources_.Device() : std::string();
    if (UnderWay_ > 0) device += std::string(device.empty() ? "" : ", ") + "request under way";
    if (!device.empty()) line += "; " + device;
    // Copied under the lock so that outcome and time belong to the same request; the store and
    // password sources are then asked without holding it.
    last = LastOutcome_;
    lastTime = LastTime_;
  }
  if (Sources_.Store) {
    if (const auto store = Sources_.Store()) {
      line += store->Failing ? "; store failing" : "; store working";
      if (store->Pending > 0)
        line += ", " + std::to_string(store->Pending) +
                (store->Pending == 1 ? " pending write" : " pending writes");
    }
  }
  // Unset until the first request has ended, so a fresh service shows no last request.
  if (last) {
    line += "; last request " + LocalTime(lastTime) + " ";
    switch (*last) {
      case TOutcome::Answered:
        line += "answered";
        break;
      case TOutcome::FailedAnswer:
        line += "failed";
        break;
      case TOutcome::NoAnswer:
        line += "not answered";
        break;
    }
  }
  if (Sources_.DefaultPassword && Sources_.DefaultPassword())
    line += "; default password still in use";
  return line;
}
