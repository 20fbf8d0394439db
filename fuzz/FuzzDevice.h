// The XML front ends as the fuzz targets drive them: a device that carries each operation out at
// once on the calling thread, taking it up as a device's worker does, and one request served to
// its one reply.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "FuzzCheck.h"
#include "frontends/xml/XmlKindService.h"
#include "protocol/OperationQueue.h"

// A device that carries each operation out at once with `carryOut`, by the devices' own rule
// for taking it up (TakeUpOperation); while `Busy` is set, an operation comes to Busy as one
// whose wait ran out, without the work.
template <typename TOperation, typename TOutcome>
class TFuzzDevice {
 public:
  explicit TFuzzDevice(std::function<TOutcome(const TOperation&)> carryOut)
      : CarryOut_(std::move(carryOut)) {}

  std::function<void(TOperation, std::function<void(TOutcome)>, TTakeUp)> Submit() {
    return [this](TOperation operation, std::function<void(TOutcome)> done, TTakeUp takeUp) {
      auto work = [&] { return CarryOut_(operation); };
      done(TakeUpOperation<TOutcome>(
          takeUp, [this] { return Busy; }, work));
    };
  }

  bool Busy = false;

 private:
  std::function<TOutcome(const TOperation&)> CarryOut_;
};

// Serves one request through `service`, which the listener always wants, and returns its reply:
// exactly one, given before Serve returns, taken up, an outcome with every answer and only
// with one, and an error carrying none. Whatever Serve raises stops the run: the listener
// does not catch it.
inline TXmlReply ServeOnce(TXmlKindService& service, const std::string& request) {
  std::optional<TXmlReply> reply;
  int replies = 0;
  service.Serve(
      request, [] { return true; },
      [&](TXmlReply given) {
        ++replies;
        reply = std::move(given);
      });
  FUZZ_REQUIRE(replies == 1);
  FUZZ_REQUIRE(reply->TakenUp);
  FUZZ_REQUIRE(reply->Outcome.has_value() == reply->Document.has_value());
  FUZZ_REQUIRE(!(reply->Error && reply->Document));
  return *reply;
}
