/*
 * Starts programs for tests and gathers what they print, either over three pipes or on a
 * pseudo-terminal. RunCommand does it in one call: spawn, feed the input and collect both outputs
 * in a poll loop, then reap the program. A TerminalRun lives longer: the constructor spawns,
 * WaitFor and Type carry on the dialogue over master_, and Wait, which comes last and once, reads
 * to the end and reaps. Both report an exit code as it is and a fatal signal as 1000 plus its
 * number, and both hand the program the same environment without a display.
 */
#include "CommandRun.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

// Long enough for a loaded machine; a program that hangs fails the test instead of the run.
constexpr auto kPatience = std::chrono::seconds(60);

// The current environment without a display, so that nothing opens a window.
std::vector<std::string> HeadlessEnvironment() {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=")) continue;
    environment.push_back(text);
  }
  return environment;
}

// The argument and environment vectors of a spawn: the program and its arguments, and the
// environment without a display, as the NUL-ended arrays posix_spawn takes.
class TSpawnArguments {
 public:
  TSpawnArguments(const std::string& program, const std::vector<std::string>& arguments)
      : Environment_(HeadlessEnvironment()), Words_{program} {
    Words_.insert(Words_.end(), arguments.begin(), arguments.end());
    // Pointers are taken only once both string vectors are complete: growth would move the
    // strings, and short ones may hold their characters inside themselves.
    for (auto& text : Environment_) Envp_.push_back(text.data());
    Envp_.push_back(nullptr);
    for (auto& word : Words_) Argv_.push_back(word.data());
    Argv_.push_back(nullptr);
  }
  char* const* Argv() const { return Argv_.data(); }
  char* const* Envp() const { return Envp_.data(); }

 private:
  std::vector<std::string> Environment_;
  std::vector<std::string> Words_;
  std::vector<char*> Envp_;
  std::vector<char*> Argv_;
};

}  // namespace

TCommandResult RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input) {
  // A program that ends without reading all its input must not end the test with SIGPIPE.
  static const bool ignoreBrokenPipe = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignoreBrokenPipe;
  int in[2];
  int out[2];
  int err[2];
  // Without O_CLOEXEC the program would inherit the write end of its own input and never see that
  // input end. The copies made by adddup2 lack the flag and stay open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");

  const TSpawnArguments spawn(program, arguments);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, spawn.Argv(), spawn.Envp());
  posix_spawn_file_actions_destroy(&actions);
  // While this process holds the program's ends, the outputs never report their end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    throw std::runtime_error("posix_spawn " + program + ": " + std::strerror(spawned));
  }

  TCommandResult result;
  std::size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  // poll skips entries with a negative descriptor, so -1 marks a finished stream. Entries 0 and 1
  // match the indexes of streams.
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  std::string* streams[2] = {&result.out, &result.err};
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  bool timedOut = false;
  // Input still unsent doesn't keep the loop going: the exchange is over once both outputs have
  // ended.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    const int ready = poll(fds, 3, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      // Any event counts, POLLHUP too: read then returns what is left and at last 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        streams[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t n = (fds[2].revents & POLLOUT)
                            ? write(fds[2].fd, input.data() + written, input.size() - written)
                            : -1;
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 && errno == EINTR) continue;
      // Closing after the last byte is what tells the program that its input has ended.
      if (n <= 0 || written == input.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);

  int status = 0;
  if (timedOut) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  // After a timeout the output so far is returned and status keeps its initial value.
  if (timedOut) return result;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  // Exit codes end at 255, so 1000 plus the signal can't collide with one: SIGSEGV, 11 on Linux,
  // gives 1011.
  if (WIFSIGNALED(status)) result.status = 1000 + WTERMSIG(status);
  return result;
}

TerminalRun::TerminalRun(const std::string& program, const std::vector<std::string>& arguments) {
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty: " + std::string(std::strerror(errno)));
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);

  const TSpawnArguments spawn(program, arguments);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&actions, slave, fd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own detaches the program from the controlling terminal of the test run.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  const int spawned =
      posix_spawn(&pid_, program.c_str(), &actions, &attributes, spawn.Argv(), spawn.Envp());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // With this descriptor open, master_ would never report that the program has gone.
  close(slave);
  if (spawned != 0) {
    close(master_);
    pid_ = -1;
    throw std::runtime_error("posix_spawn " + program + ": " + std::strerror(spawned));
  }
}

TerminalRun::~TerminalRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

// True means go on: something was added to shown_ or a signal interrupted the call. False means
// time ran out or the terminal ended.
bool TerminalRun::ReadMore(int patienceMs) {
  pollfd ready{master_, POLLIN, 0};
  const int n = poll(&ready, 1, patienceMs);
  if (n <= 0) return n < 0 && errno == EINTR;
  char buffer[4096];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return got < 0 && errno == EINTR;  // EIO: every holder of the terminal is gone
  shown_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool TerminalRun::WaitFor(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Searches all that was shown since the start, because a text can arrive in pieces; nothing is
  // used up, so a text seen earlier matches at once.
  while (shown_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadMore(static_cast<int>(left.count()))) break;
  }
  return shown_.find(text) != std::string::npos;
}

// Adds no line end; text must bring its own. A failed write ends the call early.
void TerminalRun::Type(const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(master_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

int TerminalRun::Wait() {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Reading on keeps the program from blocking on a full terminal while it finishes.
    if (left.count() <= 0 || !ReadMore(static_cast<int>(left.count()))) break;
  }
  int status = 0;
  const bool timedOut = std::chrono::steady_clock::now() >= deadline;
  if (timedOut) kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  // The destructor must not kill a process number that the system may have given to another
  // process.
  pid_ = -1;
  if (timedOut) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return -1;
}

}  // namespace testsupport
