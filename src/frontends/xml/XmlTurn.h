// How a request's turn on the device's worker went, as its XML front end follows it: whether
// the listener still wanted it, and whether the device got to carry it out. An answer that
// came without the device (it waited too long) still writes the lines the device's turn would
// have begun with.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "frontends/xml/XmlKindService.h"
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
  takeUp.Wanted = [turn, wanted = std::move(wanted)] { return turn->Wanted = !wanted || wanted(); };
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

// Hands `operation` to the device by `submit` and makes the request's reply of its outcome.
// `start` writes the lines the request's turn begins with: as the device takes it up, or, for
// one answered without the device (it waited too long), before its answer. `answer` fills the
// reply of an operation that no error of the device ended. `done` gets the reply: not taken up
// when the listener no longer wanted the request, ended without an answer (Error) when the
// device's error ended it.
template <typename TOutcome, typename TOperation, typename TSubmit>
void SubmitXml(
    const TSubmit& submit, TOperation operation, std::function<bool()> wanted,
    std::function<void()> start,
    std::type_identity_t<std::function<void(const TOperation&, const TOutcome&, TXmlReply&)>>
        answer,
    std::function<void(TXmlReply)> done) {
  auto turn = std::make_shared<TXmlTurn>();
  submit(
      operation,
      [turn, start, answer = std::move(answer), operation,
       done = std::move(done)](TOutcome outcome) {
        TXmlReply reply;
        if (!turn->Wanted) return done(reply);
        if (!turn->Started && start) start();
        reply.TakenUp = true;
        if (EndedByError(outcome))
          reply.Error = true;
        else
          answer(operation, outcome, reply);
        done(std::move(reply));
      },
      XmlTakeUp(turn, std::move(wanted), start));
}
