// A driver library run in a driver host, as a device uses it: each call carried out by the
// host; a call that fails because the host hung or died is logged, and the next call starts a
// new host (after a hook that sets the library up again, such as opening the encoder port). A
// host that ended between calls is replaced the same way before the next call is sent.
// A library that fails again and again is restarted after a growing pause; meanwhile its calls
// fail at once, said once in the log. A call that a driver's call sequence pairs with the one
// before it (a card call, then the beep) goes to the host with that one, in its round trip.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "device/CallSequence.h"
#include "device/DriverHost.h"

class TLogFile;

class THostedLibrary {
 public:
  using TClock = std::chrono::steady_clock;
  using TNow = std::function<TClock::time_point()>;

  // The driver's call sequences (each First and Then the library has) are made in one round
  // trip each. Failures and restarts are logged to `log` (null: nowhere), which outlives it.
  explicit THostedLibrary(TDriverHostSetup setup, TNow now = TClock::now,
                          std::span<const TCallSequence> sequences = {},
                          const TLogFile* log = nullptr);

  // Starts the host and loads the library. Raises ELibraryError with the loader's text (the
  // file or the missing function) or why the host did not start.
  void Start();
  // Ends the host (its library unloaded); later calls start none. Says how it ended.
  std::string Stop();
  // Whether a host is up.
  bool Running() const { return Host_.Running(); }
  // The host's process id; -1 when none is up.
  int Pid() const { return Host_.Pid(); }
  // The simulator's line the library gave at the start.
  const std::string& SimulatedDevice() const { return Host_.SimulatedDevice(); }
  // Whether the library has the function of its list named `function`.
  bool Has(const std::string& function) const;

  // Calls a function; a call that does not return is logged and fails (Returned false). A host
  // that ended since the last call counts as a failure and is replaced before the call. The
  // call that a sequence has follow this one goes with it; its own call then takes the reply.
  TDriverCallResult Call(const std::string& function, std::vector<driverframe::TValue> inputs);
  // The call frames sent to hosts so far: one for each round trip.
  std::uint64_t CallFrames() const { return Host_.CallFrames(); }

  // Run after a new host has started in place of one that ended, before the call that
  // started it; its own calls go to the new host.
  std::function<void()> AfterRestart;

  // The pause before a new host after `failures` failures in a row: none after the first,
  // then 1 s, doubling up to 60 s.
  static std::chrono::milliseconds RestartPause(int failures);

 private:
  void Failed();
  // The calls that follow `function` in its round trip.
  std::vector<driverframe::TFollowingCall> Following(const std::string& function) const;

  TDriverHost Host_;
  std::vector<TCallSequence> Sequences_;
  TNow Now_;
  const TLogFile* Log_;
  std::string What_;
  bool Stopped_ = false;
  bool Restarting_ = false;
  // Host failures since a call last returned: a host that ended in a call or between calls, a
  // start that failed. A call the host refused (no such function, inputs that don't fit) is
  // none.
  int Failures_ = 0;
  TClock::time_point RestartAt_{};
  bool PauseLogged_ = false;
};
