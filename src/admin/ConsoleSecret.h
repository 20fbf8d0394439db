// Asking for a secret on the console without showing what is typed.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>

// True when standard input is a terminal (a console), not a pipe or a file.
bool StandardInputIsTerminal();

// Reads one line of `in`, without its line break; empty when the input has ended. On a
// terminal (`terminal`, which must then be standard input) the echo of typed characters is off
// from before the prompt shows until the line is read, and the line break is shown afterwards;
// elsewhere the line is read as it is, with no prompt.
std::optional<std::string> AskSecret(std::istream& in, std::ostream& prompt,
                                     const std::string& text, bool terminal);
