// The administrator password changed without windows, for an installation without a display:
// the new password twice from standard input, the password dialogs' rules, the settings saved.
#pragma once

#include <istream>
#include <ostream>

class TSysOption;

// Asks for the new password and its confirmation (prompts and no echo on a terminal, two lines
// otherwise); when the two agree, makes it the password of `settings` and saves
// them, keeping every other key. Messages go to `out` (success) and `err`, in the system code
// page. Returns the exit status: 0 when saved; 1 when the entries differ, the input ends first
// or the settings file can't be written, and then the file is left as it was.
int SetPasswordCommand(TSysOption& settings, std::istream& in, std::ostream& out, std::ostream& err,
                       bool terminal);
