#include "device/DriverHost.h"

#ifndef _WIN32

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "library/SharedLibrary.h"

extern char** environ;

namespace {

// How often a caller waiting for a reply looks whether the host has ended: a process the
// library started may hold the stream open after the host's end.
constexpr auto kEndCheck = std::chrono::milliseconds(100);

std::string Milliseconds(std::chrono::milliseconds duration) {
  return std::to_string(duration.count()) + " ms";
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGABRT:
      return "SIGABRT";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGKILL:
      return "SIGKILL";
    case SIGTERM:
      return "SIGTERM";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "SIG?";
  }
}

// How a reaped process ended, for a message.
std::string EndText(int status) {
  if (WIFSIGNALED(status))
    return "信号 " + std::to_string(WTERMSIG(status)) + " (" + SignalName(WTERMSIG(status)) + ")";
  if (WIFEXITED(status)) return "退出状态 " + std::to_string(WEXITSTATUS(status));
  return "状态 " + std::to_string(status);
}

std::string ErrnoText(int error) {
  return std::strerror(error);
}

}  // namespace

TDriverHost::TDriverHost(TDriverHostSetup setup) : Setup_(std::move(setup)) {}

std::string TDriverHost::Program() const {
  return Setup_.Command.empty() ? std::string() : Setup_.Command.front();
}

TDriverHost::~TDriverHost() {
  Stop();
}

std::string TDriverHost::Stop() {
  if (!Running()) return {};
  // The host reads the end of its input, leaves its loop and exits; its end of the stream
  // closes as it does.
  shutdown(Socket_, SHUT_WR);
  std::string payload, error;
  while (ReadReply(Clock::now() + Setup_.CallTimeout, payload, error) == TWait::Reply) {
  }
  return EndHost();
}

void TDriverHost::Start() {
  if (Running()) EndHost();
  SimulatedDevice_.clear();
  Functions_.clear();
  Received_.clear();

  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
    throw ELibraryError("无法启动驱动宿主 " + Program() + ": " + ErrnoText(errno));
  // The host's end becomes its standard input and output (dup2 clears close-on-exec there);
  // every other descriptor of the server is close-on-exec.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], 1);
  // The host starts with no blocked signals and the default SIGPIPE, whatever the server's,
  // in a session and process group of its own, which whatever its library starts shares (and
  // no terminal of the server's).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  if (!Setup_.WorkingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, Setup_.WorkingDirectory.c_str());

  std::vector<char*> arguments;
  for (std::string& word : Setup_.Command) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  // The server's environment with the host's own variables in place of any of the same name.
  std::vector<std::string> variables = Setup_.Environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string_view entry(*variable);
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& own : Setup_.Environment)
      replaced = replaced || std::string_view(own).substr(0, own.find('=')) == name;
    if (!replaced) variables.emplace_back(entry);
  }
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);

  pid_t pid = -1;
  int spawned = Setup_.Command.empty() ? ENOENT
                                       : posix_spawn(&pid, Program().c_str(), &actions, &attributes,
                                                     arguments.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(sockets[1]);
  if (spawned != 0) {
    close(sockets[0]);
    throw ELibraryError("无法启动驱动宿主 " + Program() + ": " + ErrnoText(spawned));
  }
  Pid_ = pid;
  Socket_ = sockets[0];

  // The host's first reply says whether the library loaded.
  const std::chrono::milliseconds startTimeout =
      Setup_.StartTimeout.count() > 0 ? Setup_.StartTimeout : Setup_.CallTimeout;
  std::string payload, error;
  TWait wait = ReadReply(Clock::now() + startTimeout, payload, error);
  if (wait == TWait::Reply) {
    driverframe::TReply ready;
    try {
      ready = driverframe::DecodeReply(payload);
    } catch (const driverframe::EFrameError& frameError) {
      EndHost();
      throw ELibraryError("驱动宿主 " + Program() + " 的回复无法解析: " + frameError.what());
    }
    if (ready.HostError) {
      EndHost();
      throw ELibraryError(ready.Error);
    }
    if (!ready.Outputs.empty()) SimulatedDevice_ = ready.Outputs.front();
    if (ready.Outputs.size() > 1) Functions_.assign(ready.Outputs.begin() + 1, ready.Outputs.end());
    return;
  }
  std::string how =
      wait == TWait::TimedOut
          ? "在 " + Milliseconds(startTimeout) +
                (Setup_.StartSetting.empty() ? "" : " (" + Setup_.StartSetting + ")") +
                " 内未加载" + Setup_.What
          : "启动时结束";
  std::string end = EndHost();
  throw ELibraryError("驱动宿主 " + Program() + " " + how + " (" + end +
                      (error.empty() ? "" : ", " + error) + ")");
}

TDriverCallResult TDriverHost::Call(const std::string& function,
                                    std::vector<driverframe::TValue> inputs,
                                    std::vector<driverframe::TFollowingCall> then) {
  if (!Coming(function, inputs)) {
    EndIfGone();
    if (!Running()) {
      try {
        Start();
      } catch (const ELibraryError& error) {
        TDriverCallResult result;
        result.Failure = error.what();
        return result;
      }
    }
  }
  return CallChecked(function, std::move(inputs), std::move(then));
}

bool TDriverHost::Coming(const std::string& function,
                         const std::vector<driverframe::TValue>& inputs) const {
  return !Coming_.empty() && Coming_.front().Function == function &&
         Coming_.front().Inputs == inputs;
}

TDriverCallResult TDriverHost::CallChecked(const std::string& function,
                                           std::vector<driverframe::TValue> inputs,
                                           std::vector<driverframe::TFollowingCall> then) {
  if (Coming(function, inputs)) {
    Coming_.erase(Coming_.begin());
    return Collect(function, ComingSince_, true, {});
  }
  TDriverCallResult result;
  if (!Coming_.empty()) {
    result.Failure = DropComing();
    if (!result.Failure.empty()) return result;
  }
  if (!Running()) {
    result.Failure = Setup_.What + "的驱动宿主未启动";
    return result;
  }
  driverframe::TCall call{function, std::move(inputs), std::move(then)};
  std::string frame;
  try {
    frame = driverframe::EncodeCall(call);
  } catch (const driverframe::EFrameError& error) {
    result.Failure = Setup_.What + "函数 " + function + " 的调用无法发送: " + error.what();
    return result;
  }

  const auto started = Clock::now();
  for (std::size_t sent = 0; sent < frame.size();) {
    ssize_t written = send(Socket_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return Collect(function, started, false, ErrnoText(errno));
    sent += static_cast<std::size_t>(written);
  }
  ++CallFrames_;
  Coming_ = std::move(call.Then);
  return Collect(function, started, true, {});
}

TDriverCallResult TDriverHost::Collect(const std::string& function, Clock::time_point started,
                                       bool sent, std::string error) {
  TDriverCallResult result;
  std::string payload;
  TWait wait = sent ? ReadReply(started + Setup_.CallTimeout, payload, error) : TWait::Ended;

  if (wait == TWait::Reply) {
    driverframe::TReply reply;
    try {
      reply = driverframe::DecodeReply(payload);
    } catch (const driverframe::EFrameError& frameError) {
      std::string end = EndHost();
      result.Failure = Setup_.What + "函数 " + function + " 的回复无法解析: " + frameError.what() +
                       "; 已结束驱动宿主 (" + end + ")";
      return result;
    }
    if (reply.HostEnding) {
      // The host said how it ends (a fault in the library) and ends.
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
      std::string end = EndHost();
      result.Failure = Setup_.What + "函数 " + function + " 调用中驱动宿主结束: " + reply.Error +
                       " (" + end + ", " + Milliseconds(elapsed) + ")";
      return result;
    }
    // The host makes the next call that follows when this reply meets its condition.
    if (!Coming_.empty() && driverframe::Follows(reply, Coming_.front()))
      ComingSince_ = Clock::now();
    else
      Coming_.clear();
    if (reply.HostError) {
      result.Failure = reply.Error;
      return result;
    }
    result.Returned = true;
    result.Status = reply.Status;
    result.Outputs = std::move(reply.Outputs);
    return result;
  }
  if (wait == TWait::TimedOut) {
    std::string end = EndHost();
    result.Failure = Setup_.What + "函数 " + function +
                     " 调用超时: " + Milliseconds(Setup_.CallTimeout) +
                     " 内未返回, 已结束驱动宿主 (" + end + ")";
    return result;
  }
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  std::string end = EndHost();
  result.Failure = Setup_.What + "函数 " + function + " 调用中驱动宿主结束: " + end + " (" +
                   Milliseconds(elapsed) + (error.empty() ? "" : ", " + error) + ")";
  return result;
}

std::string TDriverHost::DropComing() {
  while (!Coming_.empty()) {
    const std::string function = Coming_.front().Function;
    Coming_.erase(Coming_.begin());
    TDriverCallResult dropped = Collect(function, ComingSince_, true, {});
    if (!Running()) return dropped.Failure;
  }
  return {};
}

std::string TDriverHost::EndIfGone() {
  if (!Running()) return {};
  if (!Coming_.empty()) {
    std::string failure = DropComing();
    if (!Running()) return failure;
  }
  // Between calls the host sends nothing: anything to read is its end, a broken stream or
  // bytes that no call asked for.
  pollfd stream{Socket_, POLLIN, 0};
  const bool used = !Received_.empty() || poll(&stream, 1, 0) > 0;
  if (!used && !HostEnded()) return {};
  return EndHost();
}

bool TDriverHost::HostEnded() const {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(Pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid != 0;
}

TDriverHost::TWait TDriverHost::ReadReply(Clock::time_point deadline, std::string& payload,
                                          std::string& error) {
  // Once the host has ended, what it wrote before is read and nothing more is waited for.
  bool ended = false;
  for (;;) {
    try {
      if (auto size = driverframe::CompleteFrameSize(Received_)) {
        payload = Received_.substr(driverframe::kFrameHeader, *size - driverframe::kFrameHeader);
        Received_.erase(0, *size);
        return TWait::Reply;
      }
    } catch (const driverframe::EFrameError& frameError) {
      // A length beyond the limit: nothing after it can be trusted.
      error = frameError.what();
      return TWait::Ended;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return TWait::TimedOut;
    // The thread sleeps until the reply comes: a look at the stream again and again before
    // that takes a processor from the host it waits for, and was measured slower on two cores.
    pollfd ready{Socket_, POLLIN, 0};
    const int timeout =
        ended ? 0 : static_cast<int>(std::min<std::chrono::milliseconds>(left, kEndCheck).count());
    int polled = poll(&ready, 1, timeout);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) {
      error = ErrnoText(errno);
      return TWait::Ended;
    }
    if (polled == 0) {
      if (ended) return TWait::Ended;
      // The deadline is checked above.
      ended = HostEnded();
      continue;
    }
    char bytes[4096];
    ssize_t got = recv(Socket_, bytes, sizeof bytes, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = ErrnoText(errno);
      return TWait::Ended;
    }
    Received_.append(bytes, static_cast<std::size_t>(got));
  }
}

std::string TDriverHost::EndHost() {
  if (Socket_ >= 0) close(Socket_);
  Socket_ = -1;
  Received_.clear();
  Coming_.clear();
  if (Pid_ <= 0) return {};
  // The host's end of the stream is closed once it is ending: its status is settled then, and
  // a kill changes it no more. A host that closed it and lives on is killed all the same, and
  // with it every process of its group, which its library may have started. Until the host is
  // reaped below, no other group can have its number.
  kill(-Pid_, SIGKILL);
  kill(Pid_, SIGKILL);
  int status = 0;
  while (waitpid(Pid_, &status, 0) < 0 && errno == EINTR) {
  }
  Pid_ = -1;
  return EndText(status);
}

#endif
