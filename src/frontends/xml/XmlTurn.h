// How a request's turn on the device's worker went, as its XML front end follows it: whether
// the listener still wanted it, and whether the device got to carry it out. An answer that
// came without the device (it waited too long) still writes the lines the device's turn would
// have begun with.
#pragma once

#include <functional>
#include <memory>

#include "protocol/OperationQueue.h"
#include "protocol/Outcome.h"

struct TXmlTurn {
  bool Wanted = false;
  bool Started = false;
};

// The take-up of one request's operation: the listener's `wanted` asked and remembered in
// `turn`, then `starting` (may be empty) told and remembered.
inline TTakeUp XmlTakeUp(const std::shared_ptr<TXmlTurn>& turn, std::function<bool()> wanted,
                         std::function<void()> starting) {
  TTakeUp takeUp;
  takeUp.Wanted = [turn, wanted = std::move(wanted)] {
    return turn->Wanted = !wanted || wanted();
  };
  takeUp.Starting = [turn, starting = std::move(starting)] {
    turn->Started = true;
    if (starting) starting();
  };
  return takeUp;
}

// An operation that the device's error ended (raised by the driver or its library, or a value
// it can't carry): on the XML wire the request ends without an answer.
template <typename TOutcome>
bool EndedByError(const TOutcome& outcome) {
  return outcome.Result == TOutcomeResult::Refused || !outcome.Error.empty();
}
