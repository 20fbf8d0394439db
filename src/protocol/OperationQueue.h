// The one way an operation of any kind reaches its device, whichever front end it came
// through: queued on the device's worker behind those already waiting, carried out there one at
// a time in arrival order, and what it came to decided here, once, for every front end.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <utility>

#include "log/LogFileUnit.h"
#include "protocol/DeviceWorker.h"
#include "protocol/Outcome.h"
#include "protocol/QueueWait.h"
#include "text/Errors.h"

// How a front end follows its operation once the device's worker takes it up; both are called
// there, and either may be empty.
struct TTakeUp {
  // Asked first: false (the front end is stopping, its client has gone) makes the operation
  // Busy without a device call and without the queue's log line.
  std::function<bool()> Wanted;
  // Told right before the device carries the operation out; not for one that comes to Busy.
  std::function<void()> Starting;
};

// The rules of a device's queue.
struct TQueueRules {
  // How long an operation may wait for the worker; zero or less: as long as it takes.
  std::chrono::seconds Limit{0};
  // The clock the wait is measured by.
  std::function<std::chrono::steady_clock::time_point()> Clock = [] {
    return std::chrono::steady_clock::now();
  };
  // Where the queue's and the work's errors are logged; null: nowhere.
  const TLogFile* Log = nullptr;
};

// What an operation comes to as its device's worker takes it up: Busy, without the work, when
// the front end no longer wants it or `waitedTooLong()` says it waited past its limit; Refused
// when the work raised EConvertError (a value the device can't carry; the work has logged why);
// Failed, the error's text kept in `Error` (and logged to `log` when it is a std::exception), when
// the work raised anything else (the driver or its library); otherwise what the work gave. Nothing
// raised by the work leaves it. TOutcome has a TOutcomeResult `Result` and a std::string
// `Error`.
template <typename TOutcome, typename TCarryOut, typename TWaited>
TOutcome TakeUpOperation(const TTakeUp& takeUp, TWaited waitedTooLong, TCarryOut& carryOut,
                         const TLogFile* log) {
  TOutcome outcome{};
  outcome.Result = TOutcomeResult::Busy;
  if ((takeUp.Wanted && !takeUp.Wanted()) || waitedTooLong()) return outcome;
  if (takeUp.Starting) takeUp.Starting();
  try {
    outcome = carryOut();
  } catch (const EConvertError&) {
    outcome = TOutcome{};
    outcome.Result = TOutcomeResult::Refused;
  } catch (const std::exception& e) {
    outcome = TOutcome{};
    outcome.Result = TOutcomeResult::Failed;
    outcome.Error = e.what();
    LogLine(log, outcome.Error);
  } catch (...) {
    outcome = TOutcome{};
    outcome.Result = TOutcomeResult::Failed;
    outcome.Error = "Unknown error";
  }
  return outcome;
}

// Queues `carryOut` (TOutcome(), the device's work) on the worker; `done` runs there with what
// it came to (TakeUpOperation), the wait limit logged when it ran out: "请求等待设备超过N秒，不再
// 执行，答复失败". Safe from any thread.
template <typename TOutcome, typename TCarryOut>
void QueueOperation(TDeviceWorker& worker, TQueueRules rules, TCarryOut carryOut,
                    std::function<void(TOutcome)> done, TTakeUp takeUp) {
  const auto queued = rules.Clock();
  worker.Post(
      [rules = std::move(rules), carryOut = std::move(carryOut), done = std::move(done),
       takeUp = std::move(takeUp), queued]() mutable {
        TOutcome outcome = TakeUpOperation<TOutcome>(
            takeUp,
            [&] { return WaitedPastQueueLimit(rules.Limit, queued, rules.Clock(), rules.Log); },
            carryOut, rules.Log);
        if (done) done(std::move(outcome));
      },
      {});
}
