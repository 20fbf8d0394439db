/*
 * Turns the program's arguments into a TCommandLine and builds the usage text. Both take the kinds
 * from the rows of KindRows, so a new row is accepted and listed here without a change. Parsing
 * only records what was asked for; acting on it is left to the caller.
 */
#include "run/CommandLine.h"

#include "run/KindRows.h"

namespace {

// The kind of a --kind value.
int32_t KindNamed(const std::string& value) {
  const TKindRow* row = KindRowNamed(value);
  if (row == nullptr) throw EUsageError("unknown interface kind '" + value + "'");
  return row->Kind;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine line;
  // Every argument is read even after --help or --version, so an unknown option behind them still
  // raises. With --kind given twice, the last one wins.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help") {
      line.Help = true;
    } else if (argument == "--version") {
      line.Version = true;
    } else if (argument == "--set-password") {
      line.SetPassword = true;
    } else if (argument == "--kind") {
      if (i + 1 == arguments.size()) throw EUsageError("--kind needs a value");
      // Takes the next argument as the value whatever it looks like: "--kind --help" looks up a
      // kind named "--help".
      line.Kind = KindNamed(arguments[++i]);
    } else if (argument.starts_with("--kind=")) {
      // "--kind=" is 7 characters long, so "--kind=2" leaves "2".
      line.Kind = KindNamed(argument.substr(7));
    } else {
      throw EUsageError("unknown option '" + argument + "'");
    }
  }
  return line;
}

std::string UsageText(const std::string& program) {
  std::string kinds;
  for (const TKindRow* row : KindRows())
    kinds += "  " + std::to_string(row->Kind) + ", " + row->Name + ": " + row->Title + "\n";
  std::string usage = "Usage: " + program + " [--kind KIND] [--help]\n";
  usage += "       " + program + " --set-password\n";
  usage += "       " + program + " --version\n";
  usage += "Serves one interface kind per run; without --kind the door-lock kind.\n";
  usage += "KIND is a name or a number:\n" + kinds;
  usage += "--set-password asks for a new administrator password twice (one line each when\n";
  usage += "piped), saves it in Option.ini and ends; status 1 when the entries differ or the\n";
  usage += "file can't be written.\n";
  usage += "--version prints the program's version and ends.\n";
  return usage;
}
