// The hand-tag kind's operations as values, whichever front end a request came through: write
// (issue) a tag, read the tag on the encoder, cancel it; and what each came to.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "protocol/OperationQueue.h"
#include "protocol/Outcome.h"

class TDevice;

class TBaseHand;

// Write a new tag.
struct TIssueHand {};
// The tag lying on the encoder.
struct TReadHand {};
// Cancel the tag lying on the encoder.
struct TEraseHand {};
using THandOperation = std::variant<TIssueHand, TReadHand, TEraseHand>;

struct THandOutcome {
  TOutcomeResult Result = TOutcomeResult::Failed;
  // The tag's number as the driver gave it, whether the operation succeeded or not (empty:
  // none given).
  std::string HandNo;
  // The error the driver or its library raised, when it did (Failed then).
  std::string Error;
};

// How a front end hands an operation to one device of the kind: queued on its worker behind
// those already waiting, `done` run there with the outcome; the device decides Busy, Refused and
// Failed as for every front end (QueueOperation).
using THandSubmit =
    std::function<void(THandOperation, std::function<void(THandOutcome)> done, TTakeUp takeUp)>;
// How a front end reaches `device`, a device of the kind's row (std::bad_cast for another
// kind's); the device outlives what it gives.
THandSubmit HandSubmitOf(TDevice& device);

// What a hand-tag operation works with: its device's driver as installed now.
struct THandParts {
  // Null: none, and every operation fails.
  TBaseHand* Driver = nullptr;
};

// Carries the operation out with the parts' driver; call it on the device's worker thread.
// Done or Failed (no driver: Failed).
THandOutcome CarryOut(const THandOperation& operation, const THandParts& parts);

// The operation's outcome line for the log, the same for every front end: "写手牌卡成功" /
// "发手牌失败", "读手牌成功，卡号为：H1" / "读手牌失败", "注销手牌成功" / "注销手牌失败". Anything
// but Done is a failure.
std::string OutcomeLine(const THandOperation& operation, const THandOutcome& outcome);
