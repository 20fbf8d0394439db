// The XML front ends as their unit tests drive them: a device that takes each operation up at
// once on the calling thread, by the devices' own rule, and one request served to its reply.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "frontends/xml/ResponseFraming.h"
#include "frontends/xml/XmlKindService.h"
#include "log/LogFileUnit.h"
#include "protocol/OperationQueue.h"

namespace xmltest {

// A device that carries each operation out at once with `carryOut`, taking it up as a worker
// does (TakeUpOperation); while `Busy` is set, an operation comes to Busy as one whose wait ran
// out, without the work (the device's own line for that is not written here).
template <typename TOperation, typename TOutcome>
class TAtOnceDevice {
 public:
  explicit TAtOnceDevice(std::function<TOutcome(const TOperation&)> carryOut)
      : CarryOut_(std::move(carryOut)) {}

  std::function<void(TOperation, std::function<void(TOutcome)>, TTakeUp)> Submit() {
    return [this](TOperation operation, std::function<void(TOutcome)> done, TTakeUp takeUp) {
      auto work = [&] { return CarryOut_(operation); };
      done(TakeUpOperation<TOutcome>(
          takeUp, [this] { return Busy; }, work, Log));
    };
  }

  bool Busy = false;
  // Where an error the work raised is logged; null: nowhere.
  const TLogFile* Log = nullptr;

 private:
  std::function<TOutcome(const TOperation&)> CarryOut_;
};

// Serves one request through `service` (over an at-once device) and returns its reply.
inline TXmlReply ServeNow(TXmlKindService& service, const std::string& request) {
  std::optional<TXmlReply> reply;
  service.Serve(
      request, [] { return true; }, [&reply](TXmlReply r) { reply = std::move(r); });
  if (!reply) throw std::logic_error("the front end did not reply at once");
  return *reply;
}

// A connection that keeps the bytes of every answer written on it, or fails each write with
// `Failure` when set (logged as the front end's rule says).
struct TAnswerSink {
  void Deliver(const TXmlReply& reply, TFailedWrite rule) {
    if (!reply.Document) return;
    if (Failure) {
      if (const auto failed = FailedWriteRule(rule, Log)) failed(*Failure);
      return;
    }
    Writes.push_back(AnswerBytes(*reply.Document));
  }
  std::vector<std::string> Writes;
  std::optional<std::string> Failure;
  const TLogFile* Log = nullptr;
};

}  // namespace xmltest
