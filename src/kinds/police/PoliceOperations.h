// The police guest-registration kind's operation as a value, whichever front end a request came
// through: report the guest the police system hands over now; and what it came to.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "kinds/police/PoliceGuest.h"
#include "protocol/OperationQueue.h"
#include "protocol/Outcome.h"

class TDevice;

class TBasePolice;

// Report the driver's current guest.
struct TReportGuest {};
using TPoliceOperation = std::variant<TReportGuest>;

struct TPoliceOutcome {
  // Done with a guest; Failed without one (no driver, or the driver has none).
  TOutcomeResult Result = TOutcomeResult::Failed;
  // A copy of the guest the driver gave; empty: none.
  std::optional<TGuest> Guest;
  // The error the driver or its library raised, when it did (Failed then).
  std::string Error;
};

// How a front end hands an operation to one device of the kind: queued on its worker behind
// those already waiting, `done` run there with the outcome; the device decides Busy, Refused and
// Failed as for every front end (QueueOperation).
using TPoliceSubmit =
    std::function<void(TPoliceOperation, std::function<void(TPoliceOutcome)> done, TTakeUp takeUp)>;
// How a front end reaches `device`, a device of the kind's row (std::bad_cast for another
// kind's); the device outlives what it gives.
TPoliceSubmit PoliceSubmitOf(TDevice& device);

// What a police operation works with: its device's driver as installed now.
struct TPoliceParts {
  // Null: none, and there is no guest to report.
  TBasePolice* Driver = nullptr;
};

// Carries the operation out with the parts' driver; call it on the device's worker thread.
TPoliceOutcome CarryOut(const TPoliceOperation& operation, const TPoliceParts& parts);
