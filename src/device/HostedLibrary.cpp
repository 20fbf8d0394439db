/*
 * Keeps a driver library callable through a host process that may die, by replacing the host on
 * demand. There is no background watcher: the host's end is noticed, counted and answered with a
 * restart only inside Call. Failures_ and RestartAt_ carry the growing pause from one call to the
 * next, and Stopped_ keeps a call after Stop from starting a host.
 */
#include "device/HostedLibrary.h"

#include <algorithm>
#include <utility>

#include "library/SharedLibrary.h"
#include "log/LogFileUnit.h"

// The setup is copied into Host_, not moved, because What_ is read from it afterwards.
THostedLibrary::THostedLibrary(TDriverHostSetup setup, TNow now,
                               std::span<const TCallSequence> sequences, const TLogFile* log)
    : Host_(setup),
      Sequences_(sequences.begin(), sequences.end()),
      Now_(std::move(now)),
      Log_(log),
      What_(setup.What) {}

void THostedLibrary::Start() {
  Stopped_ = false;
  Failures_ = 0;
  Host_.Start();
}

std::string THostedLibrary::Stop() {
  Stopped_ = true;
  return Host_.Stop();
}

bool THostedLibrary::Has(const std::string& function) const {
  const std::vector<std::string>& functions = Host_.Functions();
  return std::find(functions.begin(), functions.end(), function) != functions.end();
}

std::chrono::milliseconds THostedLibrary::RestartPause(int failures) {
  using namespace std::chrono_literals;
  if (failures <= 1) return 0ms;
  // Two failures give 1 s, three 2 s, seven 32 s; eight would give 64 s and are cut to 60 s.
  // Capping the shift at 6 keeps it from overflowing however long the failures go on.
  return std::min<std::chrono::milliseconds>(1000ms * (1 << std::min(failures - 2, 6)), 60000ms);
}

std::vector<driverframe::TFollowingCall> THostedLibrary::Following(
    const std::string& function) const {
  std::vector<driverframe::TFollowingCall> following;
  for (const TCallSequence& sequence : Sequences_)
    if (function == sequence.First && Has(sequence.Then))
      following.push_back({sequence.Then, {}, sequence.Mask, sequence.Value});
  return following;
}

void THostedLibrary::Failed() {
  ++Failures_;
  RestartAt_ = Now_() + RestartPause(Failures_);
  // Each failure begins a new pause, which may be logged once again.
  PauseLogged_ = false;
}

TDriverCallResult THostedLibrary::Call(const std::string& function,
                                       std::vector<driverframe::TValue> inputs) {
  TDriverCallResult result;
  // A call whose reply is on its way needs no look at the host: it is in the middle of its round
  // trip.
  const bool coming = Host_.Coming(function, inputs);
  if (!coming) {
    if (std::string end = Host_.EndIfGone(); !end.empty()) {
      LogLine(Log_, What_ + "的驱动宿主在两次调用之间已结束 (" + end + ")");
      // After a first failure the pause is zero, so this same call goes on to start the new host.
      Failed();
    }
  }
  if (!coming && !Host_.Running()) {
    if (Stopped_) {
      result.Failure = What_ + "的驱动宿主已停止";
      return result;
    }
    if (Now_() < RestartAt_) {
      // Rounded up, so a remaining 0.2 s is reported as 1 s, not 0.
      const auto seconds = std::chrono::ceil<std::chrono::seconds>(RestartAt_ - Now_()).count();
      result.Failure = "驱动宿主多次异常结束, " + std::to_string(seconds) +
                       " 秒后重新启动; 在此之前" + What_ + "的调用直接失败";
      if (!PauseLogged_) LogLine(Log_, result.Failure);
      PauseLogged_ = true;
      return result;
    }
    try {
      Host_.Start();
    } catch (const ELibraryError& error) {
      result.Failure = error.what();
      LogLine(Log_, result.Failure);
      // A failed start counts like a crash, so a library that can't be loaded isn't retried on
      // every call.
      Failed();
      return result;
    }
    LogLine(Log_, "已重新启动驱动宿主: " + What_);
    if (AfterRestart && !Restarting_) {
      // The hook's calls come back through Call; the flag keeps a restart among them from running
      // the hook again inside itself.
      Restarting_ = true;
      AfterRestart();
      Restarting_ = false;
      if (!Host_.Running()) {
        result.Failure = What_ + "的驱动宿主重新启动后又已结束";
        return result;
      }
    }
  }
  result = Host_.CallChecked(function, std::move(inputs), Following(function));
  if (result.Returned) {
    // The library set up again after a restart counts as no success of its own: a library
    // that fails every other call keeps its pause growing.
    if (!Restarting_) Failures_ = 0;
    return result;
  }
  LogLine(Log_, result.Failure);
  if (!Host_.Running()) Failed();
  return result;
}
