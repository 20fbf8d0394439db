// What the tests under wine share: the Windows machines, and whether this machine can run a
// machine's programs at all.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

extern char** environ;

namespace winetest {

// A machine the Windows hosts and simulators are built for: its folder under windows-sims/.
struct TMachine {
  const char* Name;
  // The loader that runs its programs.
  const char* Loader;
};

inline void PrintTo(const TMachine& machine, std::ostream* out) {
  *out << machine.Name;
}

inline const TMachine kMachines[] = {{"x86", "/usr/lib/wine/wine"},
                                     {"x64", "/usr/lib/wine/wine64"}};

// Why this machine can't execute the loader (a 32-bit program on a 64-bit kernel without 32-bit
// support: "Exec format error"); empty when it can, and when there is no loader there, which
// is then the host's start error to report rather than a reason to skip.
inline std::string CantExecute(const std::string& loader) {
  std::string program = loader;
  std::string version = "--version";
  char* arguments[] = {program.data(), version.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  if (spawned != ENOEXEC) return {};
  return "this machine cannot execute " + loader + " (" + std::strerror(spawned) +
         "): it runs no 32-bit programs";
}

}  // namespace winetest
