// What an operation of any interface kind came to, as the service status counts it and a front
// end answers it.
#pragma once

enum class TOutcomeResult {
  Done,     // carried out
  Failed,   // the device failed (no card, write error, no driver): may be tried again
  Busy,     // waited for its device past QueueTimeout: not carried out
  Refused,  // can't be done as asked (a field that can't be read...): not carried out, no device
            // call
};

// The outcome of an operation that succeeded or not; `busy`: it was answered as failed without
// its device, having waited past QueueTimeout.
inline TOutcomeResult OutcomeOf(bool ok, bool busy) {
  return ok ? TOutcomeResult::Done : busy ? TOutcomeResult::Busy : TOutcomeResult::Failed;
}
