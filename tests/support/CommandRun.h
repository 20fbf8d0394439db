// Runs a program of the build to its end: its standard input given, its output collected.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// How a run ended and what it printed.
struct TCommandResult {
  // The exit status, 1000 + the signal's number when a signal ended it, or -1 when it did
  // not end within a generous time-out (it is killed then).
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` with the arguments, `input` as its standard input (closed after it) and the
// current environment without DISPLAY and WAYLAND_DISPLAY.
TCommandResult RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = {});

}  // namespace testsupport
