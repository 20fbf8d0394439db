// The program's command line: which interface kind the run serves, or one task instead of a
// run (help, version, the administrator password).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// What the command line asks for.
struct TCommandLine {
  // The interface kind of the run: 1 door lock (without arguments), 2 police, 3 member card,
  // 4 hand tag.
  int32_t Kind = 1;
  // Print the usage text and end.
  bool Help = false;
  // Print the program's version and end.
  bool Version = false;
  // Ask for a new administrator password on standard input, save it and end.
  bool SetPassword = false;
};

// An unknown option or value; the text says which.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name: "--kind NAME", "--kind=NAME" (a kind's name or
// number), "--help", "--version" and "--set-password". Raises EUsageError for anything else.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);
// The short usage text, ending with a line break.
std::string UsageText(const std::string& program);
