/*
 * Reads one line from a stream and hides the typing when it comes from a terminal. AskSecret keeps
 * a TEchoOff alive around the prompt and the read, so the destructor restores the terminal mode
 * however that block is left, by an exception too.
 */
#include "admin/ConsoleSecret.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// The terminal's echo switched off for the object's lifetime, and back as it was afterwards.
class TEchoOff {
 public:
  TEchoOff() {
#ifdef _WIN32
    Console_ = GetStdHandle(STD_INPUT_HANDLE);
    // GetConsoleMode fills Saved_ first; only when both calls succeed has the destructor something
    // to restore.
    Changed_ = GetConsoleMode(Console_, &Saved_) &&
               SetConsoleMode(Console_, Saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
#else
    // On failure Changed_ stays false, and the destructor leaves the terminal alone.
    if (tcgetattr(STDIN_FILENO, &Saved_) != 0) return;
    termios quiet = Saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    Changed_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
#endif
  }
  ~TEchoOff() {
    if (!Changed_) return;
#ifdef _WIN32
    SetConsoleMode(Console_, Saved_);
#else
    tcsetattr(STDIN_FILENO, TCSANOW, &Saved_);
#endif
  }
  TEchoOff(const TEchoOff&) = delete;
  TEchoOff& operator=(const TEchoOff&) = delete;

 private:
  bool Changed_ = false;
#ifdef _WIN32
  HANDLE Console_;
  DWORD Saved_ = 0;
#else
  termios Saved_{};
#endif
};

std::optional<std::string> ReadLine(std::istream& in) {
  std::string line;
  // Fails only when nothing at all was left to read: an empty line is a value, and so is a last
  // line without a line break.
  if (!std::getline(in, line)) return std::nullopt;
  return line;
}

}  // namespace

bool StandardInputIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdin)) != 0;
#else
  return isatty(STDIN_FILENO) != 0;
#endif
}

std::optional<std::string> AskSecret(std::istream& in, std::ostream& prompt,
                                     const std::string& text, bool terminal) {
  if (!terminal) return ReadLine(in);
  std::optional<std::string> line;
  {
    TEchoOff quiet;
    prompt << text << std::flush;
    line = ReadLine(in);
  }
  // The Enter key wasn't echoed either, so the cursor still stands on the prompt's line.
  prompt << std::endl;
  return line;
}
