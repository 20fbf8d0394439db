// The simulated member-card device: the member-card driver library's C functions over
// MemberSim.ini beside this library. It takes the place of a maker's member-card library, for
// tests and demonstrations.
//
// MemberSim.ini is read at every call and written back by the calls that change it:
//
//   [Port]
//   IsOpen=0             ; written: 1 after MemberOpenPort, 0 after MemberClosePort
//   [Card]
//   CardNo=8001          ; the five texts a successful ReadMemberCard hands back
//   Password=123456
//   ExpireDate=2030-12-31
//   GuestName=Member
//   Score=100
//   [Result]
//   WriteMemberCard=0    ; value each operation returns: 0 success, any other value a failure
//   ReadMemberCard=0
//   PrintMemberCard=0
//   [Timing]
//   DelayMs=0            ; each WriteMemberCard, ReadMemberCard and PrintMemberCard takes this long
//   [Counters]
//   Beeps=0              ; written: incremented by every MemberBeep
//   Options=0            ; written: incremented by every MemberShowOptions
//   [Last]               ; written: what the last call of each operation was given
//   WriteCardNo=         ; WriteMemberCard's card number,
//   WriteText2=          ; its three further texts (request positions 2 to 4),
//   WriteText3=
//   WriteText4=
//   WriteChannel=        ; and its channel
//   ReadFlag=            ; ReadMemberCard's flag (0 or 1) and channel
//   ReadChannel=
//   PrintCardNo=         ; PrintMemberCard's card number and text
//   PrintText=
//
// The file rules are EncoderSim.ini's: every key optional with the default shown, a missing
// file means all defaults, and a file that can't be parsed or an integer key that is not a
// whole number makes every function return 11 and change nothing. An operation records what
// it was given under [Last] (texts with "\" written as "\\", carriage return as "\r" and line
// feed as "\n"), waits DelayMs, then returns its [Result] value. Only a read that returns 0
// hands back the five [Card] texts; a failing one leaves the buffers as they were. The other
// functions return 0. The device needs no open port: operations don't look at IsOpen.
#include <MemberCard.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "SimState.h"

SIM_SIMULATED_DEVICE(MEMBERCARD_CALL,
                     "simulated member card device: no card is read, written or printed")
static_assert(sims::kBufferSize == MEMBERCARD_BUFFER_SIZE);

namespace {

using sims::kConfigError;
using sims::TSimState;

// The member-card device's state as the file gives it.
struct TState {
  TSimState File;
  std::string CardNo = "8001";
  std::string Password = "123456";
  std::string ExpireDate = "2030-12-31";
  std::string GuestName = "Member";
  std::string Score = "100";
  int32_t WriteResult = 0;
  int32_t ReadResult = 0;
  int32_t PrintResult = 0;
  int32_t DelayMs = 0;
};

// Reads the state file; false on a file that can't be read or parsed, or a bad number.
bool LoadState(TState& state) {
  const TSimState& f = state.File;
  bool valid = state.File.LoadDevice("MemberSim.ini", state.DelayMs) &&
               f.Integer("Result", "WriteMemberCard", state.WriteResult) &&
               f.Integer("Result", "ReadMemberCard", state.ReadResult) &&
               f.Integer("Result", "PrintMemberCard", state.PrintResult);
  if (!valid) return false;
  f.Text("Card", "CardNo", state.CardNo);
  f.Text("Card", "Password", state.Password);
  f.Text("Card", "ExpireDate", state.ExpireDate);
  f.Text("Card", "GuestName", state.GuestName);
  f.Text("Card", "Score", state.Score);
  return true;
}

// A text argument as the state file keeps it; a null pointer counts as empty.
std::string Kept(const char* text) {
  return sims::Escaped(text != nullptr ? text : "");
}

}  // namespace

SIM_EXPORT int32_t MEMBERCARD_CALL MemberOpenPort() {
  return sims::SetValue<TState>(LoadState, "Port", "IsOpen", "1");
}

SIM_EXPORT int32_t MEMBERCARD_CALL MemberClosePort() {
  return sims::SetValue<TState>(LoadState, "Port", "IsOpen", "0");
}

SIM_EXPORT int32_t MEMBERCARD_CALL MemberBeep() {
  return sims::Count<TState>(LoadState, "Counters", "Beeps");
}

SIM_EXPORT int32_t MEMBERCARD_CALL WriteMemberCard(const char* cardNo, const char* text2,
                                                   const char* text3, const char* text4,
                                                   int32_t channel) {
  std::lock_guard<std::mutex> lock(sims::StateMutex());
  TState state;
  if (!LoadState(state)) return kConfigError;
  state.File.Set("Last", "WriteCardNo", Kept(cardNo));
  state.File.Set("Last", "WriteText2", Kept(text2));
  state.File.Set("Last", "WriteText3", Kept(text3));
  state.File.Set("Last", "WriteText4", Kept(text4));
  state.File.Set("Last", "WriteChannel", std::to_string(channel));
  if (!state.File.Save()) return kConfigError;
  sims::Delay(state.DelayMs);
  return state.WriteResult;
}

SIM_EXPORT int32_t MEMBERCARD_CALL ReadMemberCard(int32_t readFlag, char* cardNo, char* password,
                                                  char* expireDate, char* guestName, char* score,
                                                  int32_t channel) {
  std::lock_guard<std::mutex> lock(sims::StateMutex());
  TState state;
  if (!LoadState(state)) return kConfigError;
  state.File.Set("Last", "ReadFlag", std::to_string(readFlag));
  state.File.Set("Last", "ReadChannel", std::to_string(channel));
  if (!state.File.Save()) return kConfigError;
  sims::Delay(state.DelayMs);
  if (state.ReadResult != 0) return state.ReadResult;
  sims::CopyOut(cardNo, state.CardNo);
  sims::CopyOut(password, state.Password);
  sims::CopyOut(expireDate, state.ExpireDate);
  sims::CopyOut(guestName, state.GuestName);
  sims::CopyOut(score, state.Score);
  return 0;
}

SIM_EXPORT int32_t MEMBERCARD_CALL PrintMemberCard(const char* cardNo, const char* printText) {
  std::lock_guard<std::mutex> lock(sims::StateMutex());
  TState state;
  if (!LoadState(state)) return kConfigError;
  state.File.Set("Last", "PrintCardNo", Kept(cardNo));
  state.File.Set("Last", "PrintText", Kept(printText));
  if (!state.File.Save()) return kConfigError;
  sims::Delay(state.DelayMs);
  return state.PrintResult;
}

#ifndef SIM_WITHOUT_SHOW_OPTIONS
SIM_EXPORT int32_t MEMBERCARD_CALL MemberShowOptions() {
  return sims::Count<TState>(LoadState, "Counters", "Options");
}
#endif
