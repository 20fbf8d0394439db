// Runs a program of the build to its end: its standard input given, its output collected.
#pragma once

#include <sys/types.h>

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

// A program run with a new terminal as its standard input, output and error, and the same
// environment as RunCommand's.
class TerminalRun {
 public:
  TerminalRun(const std::string& program, const std::vector<std::string>& arguments);
  // Kills the program when it still runs.
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // Waits until the terminal has shown the text (since the start); false when the program
  // ended first or a generous time-out passed.
  bool WaitFor(const std::string& text);
  // Types the text on the terminal's keyboard.
  void Type(const std::string& text);
  // Waits for the end; the status as in TCommandResult.
  int Wait();
  // Everything the terminal has shown so far (line breaks as the terminal writes them).
  const std::string& Shown() const { return shown_; }

 private:
  // Reads what the terminal shows, waiting at most until the deadline; false at its end.
  bool ReadMore(int patienceMs);

  int master_ = -1;
  pid_t pid_ = -1;
  std::string shown_;
};

}  // namespace testsupport
