// The simulated hand-tag encoder: the hand-tag driver library's C functions over HandSim.ini
// beside this library. It takes the place of a maker's hand-tag library, for tests and
// demonstrations.
//
// HandSim.ini is read at every call and written back by the calls that change it:
//
//   [Port]
//   IsOpen=0         ; written: 1 after HandOpenPort, 0 after HandClosePort
//   [Hand]
//   Number=0123      ; the hand number a successful operation hands back, as it stands
//   FailedNumber=    ; the hand number a failing operation hands back (empty: none)
//   [Result]
//   IssueHand=0      ; value each operation returns: 0 success, any other value a failure
//   ReadHand=0
//   EraseHand=0
//   [Timing]
//   DelayMs=0        ; each IssueHand, ReadHand and EraseHand takes this long
//   [Counters]
//   Beeps=0          ; written: incremented by every HandBeep
//   Options=0        ; written: incremented by every HandShowOptions
//   [Last]
//   Operation=       ; written: IssueHand, ReadHand or EraseHand, the last one called
//
// The file rules are EncoderSim.ini's: every key optional with the default shown, a missing
// file means all defaults, and a file that can't be parsed or an integer key that is not a
// whole number makes every function return 11 and change nothing. A hand operation records
// its name, waits DelayMs, then returns its [Result] value, handing back Number when that is
// 0 and FailedNumber otherwise. HandOpenPort, HandClosePort, HandBeep and HandShowOptions
// return 0. The device needs no open port: operations don't look at IsOpen.
#include <HandTag.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "SimState.h"

SIM_SIMULATED_DEVICE(HANDTAG_CALL, "simulated hand tag encoder: no tag is written")
static_assert(sims::kBufferSize == HANDTAG_BUFFER_SIZE);

namespace {

using sims::kConfigError;
using sims::TSimState;

// The hand-tag encoder's state as the file gives it.
struct TState {
  TSimState File;
  std::string Number = "0123";
  std::string FailedNumber;
  int32_t IssueResult = 0;
  int32_t ReadResult = 0;
  int32_t EraseResult = 0;
  int32_t DelayMs = 0;
};

// Reads the state file; false on a file that can't be read or parsed, or a bad number.
bool LoadState(TState& state) {
  const TSimState& f = state.File;
  bool valid = state.File.LoadDevice("HandSim.ini", state.DelayMs) &&
               f.Integer("Result", "IssueHand", state.IssueResult) &&
               f.Integer("Result", "ReadHand", state.ReadResult) &&
               f.Integer("Result", "EraseHand", state.EraseResult);
  if (!valid) return false;
  f.Text("Hand", "Number", state.Number);
  f.Text("Hand", "FailedNumber", state.FailedNumber);
  return true;
}

// One hand operation: records it, waits, hands back the number of its outcome.
int32_t HandOperation(const char* name, int32_t TState::*result, char* handNo) {
  std::lock_guard<std::mutex> lock(sims::StateMutex());
  TState state;
  if (!LoadState(state)) return kConfigError;
  state.File.Set("Last", "Operation", name);
  if (!state.File.Save()) return kConfigError;
  sims::Delay(state.DelayMs);
  int32_t status = state.*result;
  sims::CopyOut(handNo, status == 0 ? state.Number : state.FailedNumber);
  return status;
}

}  // namespace

SIM_EXPORT int32_t HANDTAG_CALL HandOpenPort() {
  return sims::SetValue<TState>(LoadState, "Port", "IsOpen", "1");
}

SIM_EXPORT int32_t HANDTAG_CALL HandBeep() {
  return sims::Count<TState>(LoadState, "Counters", "Beeps");
}

SIM_EXPORT int32_t HANDTAG_CALL HandClosePort() {
  return sims::SetValue<TState>(LoadState, "Port", "IsOpen", "0");
}

SIM_EXPORT int32_t HANDTAG_CALL IssueHand(char* handNo) {
  return HandOperation("IssueHand", &TState::IssueResult, handNo);
}

SIM_EXPORT int32_t HANDTAG_CALL ReadHand(char* handNo) {
  return HandOperation("ReadHand", &TState::ReadResult, handNo);
}

SIM_EXPORT int32_t HANDTAG_CALL EraseHand(char* handNo) {
  return HandOperation("EraseHand", &TState::EraseResult, handNo);
}

#ifndef SIM_WITHOUT_SHOW_OPTIONS
SIM_EXPORT int32_t HANDTAG_CALL HandShowOptions() {
  return sims::Count<TState>(LoadState, "Counters", "Options");
}
#endif
