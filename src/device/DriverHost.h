// A driver library run in a host process of its own (the doorlock_driver_host program): the
// server's side. Each call is sent to the host and its reply awaited at most CallTimeout; a
// call that does not return in time, or a host that dies in a call, fails that call with a
// text saying which call and what happened, and the host is ended. The next call starts a new
// one, as does a call after the host ended between calls. Each host leads a process group of
// its own: whatever its library started ends with it. One caller at a time.
//
// A call may bring the calls that follow it (a card call, then the beep): the host makes them
// in the same round trip while their conditions hold, and the caller's next call of each takes
// the reply the host sent for it, awaited at most CallTimeout from the reply before it. Each is
// the caller's call as much as one it sends: its hang or the host's end in it fails it alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "library/DriverFrame.h"

// What starts a host: its command line, its environment and folder, the library's name in
// messages.
struct TDriverHostSetup {
  // The program and its arguments: the doorlock_driver_host program (or wine and the Windows
  // host), the library's kind ("hand", "encoder", ...), the library file, its name in messages.
  std::vector<std::string> Command;
  // Variables set for the host ("NAME=value") over the server's own environment.
  std::vector<std::string> Environment;
  // The folder the host runs in (the library's); empty: the server's.
  std::string WorkingDirectory;
  // The library's name in messages ("手牌驱动库").
  std::string What;
  // The longest one call may take, and a start when StartTimeout is zero.
  std::chrono::milliseconds CallTimeout{15000};
  // The longest a start (until the library is loaded) may take; zero: CallTimeout. A host
  // under wine may first have to make its prefix.
  std::chrono::milliseconds StartTimeout{0};
  // The setting the start's time comes from ("[Driver] StartSeconds"), named when a library
  // is not loaded in that time; empty: none is named.
  std::string StartSetting{};
};

// The outcome of one call.
struct TDriverCallResult {
  // True when the function returned: Status and Outputs hold what it gave.
  bool Returned = false;
  std::int32_t Status = 0;
  // The output buffers whole, in the order of the function's parameters.
  std::vector<std::string> Outputs;
  // Otherwise why the call failed: the host's own error, a time-out, the host's end.
  std::string Failure;
};

class TDriverHost {
 public:
  explicit TDriverHost(TDriverHostSetup setup);
  TDriverHost(const TDriverHost&) = delete;
  TDriverHost& operator=(const TDriverHost&) = delete;
  // Stops the host as Stop does.
  ~TDriverHost();

  // Starts a host and waits until it has loaded the library. Raises ELibraryError with the
  // host's text (the loader's, naming the file or the missing function) or with why the host
  // did not start.
  void Start();
  // Whether a host is up.
  bool Running() const { return Pid_ > 0; }
  // The host's process id, which is its process group's too; -1 when none is up.
  int Pid() const { return Pid_; }
  // The simulator's line the library gave at the last start (empty for a maker's library).
  const std::string& SimulatedDevice() const { return SimulatedDevice_; }
  // The functions of its list that the library has, as the last start found them.
  const std::vector<std::string>& Functions() const { return Functions_; }

  // Ends the host: its input ends, so that it unloads the library and exits; one that has not
  // exited within CallTimeout is killed. What the library started in the host's process group
  // is killed, and never waited for. Says how it ended (empty when none was up).
  std::string Stop();

  // Ends a host that is gone since its last reply: one that has exited or been killed, closed
  // its end of the stream, or sent what no call asked for. The replies still on their way for
  // calls that followed the last one are taken first and dropped (the next call is none of
  // them, or it would be Coming); a host that fails in one of those calls is ended. Says how it
  // ended; empty when the host is up and waiting for a call, or none is up.
  std::string EndIfGone();

  // Calls a function of the library, starting a host first when none is up (or the one up is
  // gone): the call's reply, or the reply the host sent for it when it is Coming. The calls in
  // `then` follow it in the same round trip.
  TDriverCallResult Call(const std::string& function, std::vector<driverframe::TValue> inputs = {},
                         std::vector<driverframe::TFollowingCall> then = {});
  // Call without a look at the host first: for a caller that has just ended a host that was
  // gone (EndIfGone) and started one if none was up, or whose call is Coming.
  TDriverCallResult CallChecked(const std::string& function,
                                std::vector<driverframe::TValue> inputs,
                                std::vector<driverframe::TFollowingCall> then = {});
  // Whether the host is making, or has made, this call (a function and its inputs) after the
  // last call in its round trip, so that its next call takes that reply.
  bool Coming(const std::string& function, const std::vector<driverframe::TValue>& inputs) const;
  // The call frames sent to hosts so far: one for each round trip.
  std::uint64_t CallFrames() const { return CallFrames_; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class TWait { Reply, TimedOut, Ended };
  // The program started, for messages.
  std::string Program() const;
  // Whether the host process has ended (its status waiting to be collected).
  bool HostEnded() const;
  // Waits for one reply frame until the deadline; Ended once the host has ended (or closed the
  // stream) and left no more of one, whoever else holds the stream.
  TWait ReadReply(Clock::time_point deadline, std::string& payload, std::string& error);
  // Takes the reply to `function`, which the host began at `started` (when `sent`; otherwise
  // sending the call failed with `error`), as the call's result; ends a host that failed in the
  // call. Leaves in Coming_ what follows the reply.
  TDriverCallResult Collect(const std::string& function, Clock::time_point started, bool sent,
                            std::string error);
  // Takes and drops the replies of the calls still Coming; says how the host failed in one of
  // them (empty when none did).
  std::string DropComing();
  // Closes the stream, kills the host's process group (the host too if it is still there) and
  // reaps the host; says how it ended.
  std::string EndHost();

  TDriverHostSetup Setup_;
  int Pid_ = -1;
  int Socket_ = -1;
  std::string Received_;
  std::string SimulatedDevice_;
  std::vector<std::string> Functions_;
  // The calls that followed the last call made whose replies are still to be taken, in order;
  // the host has been making the first since ComingSince_. Empty when it makes none.
  std::vector<driverframe::TFollowingCall> Coming_;
  Clock::time_point ComingSince_{};
  std::uint64_t CallFrames_ = 0;
};
