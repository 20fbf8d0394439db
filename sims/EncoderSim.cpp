// The simulated MF card encoder: the lock maker's six C functions, behaving as an encoder
// with one card slot whose state lives in EncoderSim.ini beside this library. It takes the
// place of the maker's library on a machine without one, for tests and demonstrations.
//
// EncoderSim.ini is read at every call and written back by the calls that change it:
//
//   [Port]
//   OpenResult=0     ; value that OpenPort returns (32-bit)
//   IsOpen=0         ; written: 1 after an OpenPort that returned 0, 0 after ClosePort
//   [Card]
//   Present=1        ; 1 while a card lies on the encoder, 0 when none
//   Number=1A2B3C4D  ; the card number text handed back as it stands (may be empty or non-hex)
//   Data=            ; written: the card data string of the last successful IssueData;
//                    ; emptied by a successful CancelCard
//   [Result]
//   IssueData=0      ; value each operation returns (only its low 8 bits are a status)
//   ReadData=0
//   CancelCard=0
//   [Timing]
//   DelayMs=0        ; each IssueData, ReadData and CancelCard takes this long
//   [Counters]
//   Beeps=0          ; written: incremented by every BeepNow
//
// Rules:
// - Every key is optional, with the default shown; a missing file means all defaults.
//   Section and key names are compared without regard to letter case; the first occurrence
//   of a key counts. Unknown sections and keys are left alone.
// - Lines are blank, comments (first character ';' or '#'), "[Section]" or "Key=Value"
//   inside a section. A ';' at the start of a value or after a blank begins a comment. A
//   value in double quotes is taken as it stands between the quotes (blanks and ';' too).
// - Integer keys (all but Number and Data) hold a whole decimal number with an optional sign:
//   Beeps 64-bit, the others 32-bit; a negative DelayMs means no delay; Present is 0 for no
//   card, any other value for a card.
// - A file that can't be read or parsed, or an integer key that is not a whole number in its
//   range, makes every operation return 11 (configuration file error) and change nothing.
// - A card operation waits DelayMs, then returns its [Result] value when the value's low 8
//   bits are not 0; otherwise, with Present=0, it returns 1 (no card); otherwise it succeeds
//   and returns its [Result] value (0, or a value whose low 8 bits are 0, such as 256):
//   IssueData stores the data string in Data and hands back Number; ReadData hands back Data
//   as the content text and Number as the card number; CancelCard empties Data. A data
//   string that holds a line break can't be kept in the file and gives 10 (data error).
// - OpenPort returns OpenResult and writes IsOpen=1 when that is 0 (a failing open leaves
//   IsOpen as it was); ClosePort writes IsOpen=0 and returns 0; BeepNow adds 1 to Beeps and
//   returns 0. Card operations don't look at IsOpen.
// - Texts are bytes, handed over unchanged. A text longer than the 256-byte buffer is cut
//   to 256 bytes without a terminating NUL.
// - Writes replace the file atomically (a temporary file beside it, then a rename), keeping
//   its comments and other lines. A write that fails makes the call return 11.
// - Calls within one process run one at a time, a delay included. Nothing locks the file
//   against other processes: change it while no call runs, or replace it atomically.
#include <NewICdll.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "SimState.h"

SIM_SIMULATED_DEVICE(NEWIC_CALL, "simulated encoder: no card is written")
static_assert(sims::kBufferSize == NEWIC_BUFFER_SIZE);

namespace {

using sims::kConfigError;
using sims::TSimState;

constexpr int32_t kNoCard = 1;
constexpr int32_t kDataError = 10;

// The encoder's state as the file gives it.
struct TState {
  TSimState File;
  int32_t OpenResult = 0;
  bool Present = true;
  std::string Number = "1A2B3C4D";
  std::string Data;
  int32_t IssueResult = 0;
  int32_t ReadResult = 0;
  int32_t CancelResult = 0;
  int32_t DelayMs = 0;
};

// Reads the state file; false on a file that can't be read or parsed, or a bad number.
bool LoadState(TState& state) {
  int32_t present = 1;
  const TSimState& f = state.File;
  bool valid = state.File.LoadDevice("EncoderSim.ini", state.DelayMs) &&
               f.Integer("Port", "OpenResult", state.OpenResult) &&
               f.Integer("Card", "Present", present) &&
               f.Integer("Result", "IssueData", state.IssueResult) &&
               f.Integer("Result", "ReadData", state.ReadResult) &&
               f.Integer("Result", "CancelCard", state.CancelResult);
  if (!valid) return false;
  state.Present = present != 0;
  f.Text("Card", "Number", state.Number);
  f.Text("Card", "Data", state.Data);
  return true;
}

// Whether a returned value carries a failure status (in its low 8 bits).
bool Fails(int32_t result) {
  return (static_cast<uint32_t>(result) & 0xFFu) != 0;
}

// The common course of a card operation: state, delay, [Result], card present. Returns the
// status that ends the call, or 0 when the operation goes ahead on the loaded state.
int32_t StartCardOperation(TState& state, int32_t TState::*result) {
  if (!LoadState(state)) return kConfigError;
  sims::Delay(state.DelayMs);
  if (Fails(state.*result)) return state.*result;
  if (!state.Present) return kNoCard;
  return 0;
}

}  // namespace

SIM_EXPORT int32_t NEWIC_CALL OpenPort() {
  std::lock_guard<std::mutex> lock(sims::StateMutex());
  TState state;
  if (!LoadState(state)) return kConfigError;
  if (state.OpenResult != 0) return state.OpenResult;
  state.File.Set("Port", "IsOpen", "1");
  return state.File.Save() ? 0 : kConfigError;
}

SIM_EXPORT int32_t NEWIC_CALL ClosePort() {
  return sims::SetValue<TState>(LoadState, "Port", "IsOpen", "0");
}

SIM_EXPORT int32_t NEWIC_CALL BeepNow() {
  return sims::Count<TState>(LoadState, "Counters", "Beeps");
}

SIM_EXPORT int32_t NEWIC_CALL IssueData(const char* data, char* cardNo, int32_t flag) {
  (void)flag;
  std::lock_guard<std::mutex> lock(sims::StateMutex());
  TState state;
  int32_t status = StartCardOperation(state, &TState::IssueResult);
  if (status != 0) return status;
  std::string text = data != nullptr ? data : "";
  if (text.find_first_of("\r\n") != std::string::npos) return kDataError;
  state.File.Set("Card", "Data", text);
  if (!state.File.Save()) return kConfigError;
  sims::CopyOut(cardNo, state.Number);
  return state.IssueResult;
}

SIM_EXPORT int32_t NEWIC_CALL ReadData(char* content, char* cardNo, int32_t flag) {
  (void)flag;
  std::lock_guard<std::mutex> lock(sims::StateMutex());
  TState state;
  int32_t status = StartCardOperation(state, &TState::ReadResult);
  if (status != 0) return status;
  sims::CopyOut(content, state.Data);
  sims::CopyOut(cardNo, state.Number);
  return state.ReadResult;
}

SIM_EXPORT int32_t NEWIC_CALL CancelCard(char* buffer, int32_t flag) {
  (void)buffer, (void)flag;
  std::lock_guard<std::mutex> lock(sims::StateMutex());
  TState state;
  int32_t status = StartCardOperation(state, &TState::CancelResult);
  if (status != 0) return status;
  state.File.Set("Card", "Data", "");
  return state.File.Save() ? state.CancelResult : kConfigError;
}
