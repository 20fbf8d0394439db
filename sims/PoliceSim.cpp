// The simulated police registration system: the police driver library's C functions over
// PoliceSim.ini beside this library. It takes the place of a maker's police library, for tests
// and demonstrations.
//
// PoliceSim.ini is read at every call and written back by the calls that change it:
//
//   [Guest]
//   Present=1                   ; 1: GetGuest hands back the guest below; 0: no guest
//   RoomNo=0101                 ; the twelve values handed back, in this order
//   EnterTime=2024-05-01 14:00:00
//   IdCardTypeID=11
//   IdCardNo=110101198001010011
//   Name=Guest
//   Nationality=CHN
//   GenderID=1
//   SalutationID=2
//   CountryCode=156
//   ProvinceCode=110000
//   Address=1 Main Street
//   Birthday=1980-01-01
//   [Timing]
//   DelayMs=0                   ; each GetGuest takes this long
//   [Counters]
//   Guests=0                    ; written: incremented by every GetGuest
//   Options=0                   ; written: incremented by every PoliceShowOptions
//
// The file rules are EncoderSim.ini's: every key optional with the default shown, a missing
// file means all defaults, and a file that can't be parsed or an integer key that is not a
// whole number makes every function return 11 and change nothing. GetGuest counts the call,
// waits DelayMs, then returns 0 with the twelve values in its buffers, or 1 (no guest) with
// Present=0 and the buffers as they were. PoliceShowOptions returns 0.
#include <PoliceGuest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "SimState.h"

SIM_SIMULATED_DEVICE(POLICEGUEST_CALL, "simulated police system: no guest is looked up")
static_assert(sims::kBufferSize == POLICEGUEST_BUFFER_SIZE);

namespace {

using sims::kConfigError;
using sims::TSimState;

constexpr int32_t kNoGuest = 1;

// The guest's values by key, in the order GetGuest hands them back, with their defaults.
struct TGuestValue {
  const char* Key;
  const char* Default;
};
constexpr TGuestValue kGuestValues[12] = {
    {"RoomNo", "0101"},
    {"EnterTime", "2024-05-01 14:00:00"},
    {"IdCardTypeID", "11"},
    {"IdCardNo", "110101198001010011"},
    {"Name", "Guest"},
    {"Nationality", "CHN"},
    {"GenderID", "1"},
    {"SalutationID", "2"},
    {"CountryCode", "156"},
    {"ProvinceCode", "110000"},
    {"Address", "1 Main Street"},
    {"Birthday", "1980-01-01"},
};

// The police system's state as the file gives it.
struct TState {
  TSimState File;
  bool Present = true;
  std::string Values[12];
  int32_t DelayMs = 0;
};

// Reads the state file; false on a file that can't be read or parsed, or a bad number.
bool LoadState(TState& state) {
  int32_t present = 1;
  int64_t guests = 0;
  const TSimState& f = state.File;
  bool valid = state.File.LoadDevice("PoliceSim.ini", state.DelayMs) &&
               f.Integer("Guest", "Present", present) && f.Integer("Counters", "Guests", guests);
  if (!valid) return false;
  state.Present = present != 0;
  for (int i = 0; i < 12; ++i) {
    state.Values[i] = kGuestValues[i].Default;
    f.Text("Guest", kGuestValues[i].Key, state.Values[i]);
  }
  return true;
}

}  // namespace

SIM_EXPORT int32_t POLICEGUEST_CALL GetGuest(char* roomNo, char* enterTime, char* idCardTypeId,
                                             char* idCardNo, char* name, char* nationality,
                                             char* genderId, char* salutationId, char* countryCode,
                                             char* provinceCode, char* address, char* birthday) {
  std::lock_guard<std::mutex> lock(sims::StateMutex());
  TState state;
  if (!LoadState(state) || !state.File.Count("Counters", "Guests") || !state.File.Save())
    return kConfigError;
  sims::Delay(state.DelayMs);
  if (!state.Present) return kNoGuest;
  char* buffers[12] = {roomNo,   enterTime,    idCardTypeId, idCardNo,     name,    nationality,
                       genderId, salutationId, countryCode,  provinceCode, address, birthday};
  for (int i = 0; i < 12; ++i) sims::CopyOut(buffers[i], state.Values[i]);
  return 0;
}

#ifndef SIM_WITHOUT_SHOW_OPTIONS
SIM_EXPORT int32_t POLICEGUEST_CALL PoliceShowOptions() {
  return sims::Count<TState>(LoadState, "Counters", "Options");
}
#endif
