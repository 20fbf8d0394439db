/*
 * Turns the program's arguments into a TCommandLine and builds the help text, both from the same
 * table of kinds, so a new row is accepted and listed without a change here. Bad input raises
 * EUsageError.
 */
#include "host/CommandLine.h"

#include "host/KindRows.h"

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
  // Parsing goes on after --help, so a later unknown option still raises an error; of several
  // --kind options the last one counts.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help") {
      line.Help = true;
    } else if (argument == "--kind") {
      if (i + 1 == arguments.size()) throw EUsageError("--kind needs a value");
      line.Kind = KindNamed(arguments[++i]);
    } else if (argument.starts_with("--kind=")) {
      // Drops the 7 characters of "--kind=", so "--kind=2" looks up "2".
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
  return "Usage: " + program +
         " [--kind KIND] [--help]\n"
         "Serves one interface kind per run; without --kind the door-lock kind.\n"
         "KIND is a name or a number:\n" +
         kinds;
}
