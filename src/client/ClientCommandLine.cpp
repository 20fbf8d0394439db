/*
 * Turns the words of a command line into a TClientCall: the server, the timeout and the document
 * to send. ParseClientArguments sorts the words into options and operands with kOptionTakesValue,
 * looks the command up in Commands, checks the options against that entry and lets its Build
 * function make the request. "send" is handled apart: it has no entry and names a file instead of
 * building a document. Wrong input raises EClientUsageError, unless --help was given.
 */
#include "client/ClientCommandLine.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "client/ClientAddress.h"
#include "client/ClientRequests.h"
#include "text/DateTime.h"
#include "text/StringUtils.h"

namespace {

// The default ports of the interface kinds, as the program's settings have them.
constexpr int kDoorlockPort = 8886;
constexpr int kHandPort = 8886;
constexpr int kPolicePort = 8885;
constexpr int kMemberPort = 8883;

// Every option of the client, with whether a value follows it (as the next word or after '=').
const std::map<std::string, bool> kOptionTakesValue = {
    {"host", true},       {"port", true},          {"timeout", true},     {"raw", false},
    {"help", false},      {"kind", true},          {"room", true},        {"in", true},
    {"out", true},        {"guest", true},         {"register-id", true}, {"copy", false},
    {"keep-open", false}, {"no-keep-open", false}, {"card-no", true},     {"text2", true},
    {"text3", true},      {"text4", true},         {"channel", true},     {"read-flag", false},
    {"text", true},
};

// The options every command takes.
const std::set<std::string> kCommonOptions = {"host", "port", "timeout", "raw", "help"};

// The options of a command line: name to value ("" for a switch).
using TOptions = std::map<std::string, std::string>;

// What a command needs and how it builds its request.
struct TCommand {
  // Holds unless --port is given.
  int DefaultPort;
  // Its own options.
  std::set<std::string> Options;
  // Options it can't do without.
  std::set<std::string> Required;
  // Called after the Required options were found present, so a builder reads them without handling
  // their absence. Their values can still be empty or malformed.
  std::function<std::string(const TOptions&)> Build;
};

// An option given with an empty value returns that value, not the fallback.
std::string ValueOr(const TOptions& options, const std::string& name, std::string fallback = {}) {
  const auto found = options.find(name);
  return found == options.end() ? fallback : found->second;
}

// Switches are stored with the value "", so only their presence says that they were given.
bool Has(const TOptions& options, const std::string& name) {
  return options.count(name) != 0;
}

// "B-F-R": building and floor codes up to the first two '-', the room code the rest.
void SplitRoom(const std::string& text, TIssueCardFields& fields) {
  const auto first = text.find('-');
  // Without a first '-', second becomes npos too, so one test covers both missing separators.
  const auto second = first == std::string::npos ? first : text.find('-', first + 1);
  if (second == std::string::npos)
    throw EClientUsageError("--room wants building, floor and room joined by '-', like 00-01-01");
  fields.BuildingCode = text.substr(0, first);
  fields.FloorCode = text.substr(first + 1, second - first - 1);
  // Further '-' stay in the room code: 00-01-01-A gives 00, 01 and 01-A.
  fields.RoomCode = text.substr(second + 1);
}

// A date-time option as the request's date and time texts.
std::pair<std::string, std::string> DateAndTime(const std::string& option,
                                                const std::string& text) {
  const auto value = TryStrToDateTime(text);
  if (!value)
    throw EClientUsageError(
        "--" + option + " wants a date and time like \"2026-12-17 14:00\", not \"" + text + "\"");
  // Minutes are nn, since mm is the month. "2026-12-17 14:00" gives "2026-12-17" and "14:00:00".
  return {FormatDateTime("yyyy-mm-dd", *value), FormatDateTime("hh:nn:ss", *value)};
}

std::string BuildIssueCard(const TOptions& options) {
  TIssueCardFields fields;
  SplitRoom(ValueOr(options, "room"), fields);
  std::tie(fields.CheckInDate, fields.CheckInTime) = DateAndTime("in", ValueOr(options, "in"));
  std::tie(fields.CheckOutDate, fields.CheckOutTime) = DateAndTime("out", ValueOr(options, "out"));
  fields.GuestName = ValueOr(options, "guest");
  fields.RegisterId = ValueOr(options, "register-id");
  fields.IsCopy = Has(options, "copy");
  if (Has(options, "keep-open") && Has(options, "no-keep-open"))
    throw EClientUsageError("--keep-open and --no-keep-open exclude each other");
  // With neither switch, KeepOpen keeps the default it has in TIssueCardFields.
  if (Has(options, "keep-open")) fields.KeepOpen = true;
  if (Has(options, "no-keep-open")) fields.KeepOpen = false;
  return IssueCardRequest(fields);
}

// A --channel value: a whole number, or "hotel" (-1) or "alliance" (11).
std::optional<int32_t> ChannelOption(const TOptions& options) {
  // An absent option is passed on as no value, which stays distinct from every number, -1
  // included.
  if (!Has(options, "channel")) return std::nullopt;
  const std::string text = ValueOr(options, "channel");
  if (text == "hotel") return kHotelMemberCard;
  if (text == "alliance") return kAllianceCard;
  const auto value = ParseDecimal32(text);
  if (!value)
    throw EClientUsageError("--channel wants hotel, alliance or a whole number, not \"" + text +
                            "\"");
  return *value;
}

std::string BuildWriteMemberCard(const TOptions& options) {
  TWriteMemberCardFields fields;
  fields.CardNo = ValueOr(options, "card-no");
  fields.Text2 = ValueOr(options, "text2");
  fields.Text3 = ValueOr(options, "text3");
  fields.Text4 = ValueOr(options, "text4");
  fields.Channel = ChannelOption(options);
  return WriteMemberCardRequest(fields);
}

// A command whose request has no fields.
TCommand Plain(int port, std::string (*request)()) {
  // The lambda fits a function without parameters to Build's signature. The option sets stay
  // empty, so such a command takes the common options only.
  return {port, {}, {}, [request](const TOptions&) { return request(); }};
}

const std::map<std::string, TCommand>& Commands() {
  // Built on the first call and shared by later ones, so an iterator from one call may be compared
  // with the end() of another. An option named here must also stand in kOptionTakesValue, or the
  // scan reports it as unknown.
  static const std::map<std::string, TCommand> commands = {
      {"issue",
       {kDoorlockPort,
        {"room", "in", "out", "guest", "register-id", "copy", "keep-open", "no-keep-open"},
        {"room", "in", "out"},
        BuildIssueCard}},
      {"read", Plain(kDoorlockPort, ReadCardRequest)},
      {"erase", Plain(kDoorlockPort, EraseCardRequest)},
      {"hand-issue", Plain(kHandPort, IssueHandRequest)},
      {"hand-read", Plain(kHandPort, ReadHandRequest)},
      {"hand-erase", Plain(kHandPort, EraseHandRequest)},
      {"member-write",
       {kMemberPort,
        {"card-no", "text2", "text3", "text4", "channel"},
        {"card-no"},
        BuildWriteMemberCard}},
      {"member-read",
       {kMemberPort,
        {"read-flag", "channel"},
        {},
        [](const TOptions& options) {
          // With nothing required, plain "member-read" builds a request with the flag false and no
          // channel.
          return ReadMemberCardRequest(Has(options, "read-flag"), ChannelOption(options));
        }}},
      {"member-print",
       {kMemberPort,
        {"card-no", "text"},
        {"card-no", "text"},
        [](const TOptions& options) {
          return PrintMemberCardRequest(ValueOr(options, "card-no"), ValueOr(options, "text"));
        }}},
      {"police", Plain(kPolicePort, GuestRequest)},
  };
  return commands;
}

// The default port of a kind given to "send" by name or number.
int KindPort(const std::string& kind) {
  if (kind == "door" || kind == "1") return kDoorlockPort;
  if (kind == "police" || kind == "2") return kPolicePort;
  if (kind == "member" || kind == "3") return kMemberPort;
  if (kind == "hand" || kind == "4") return kHandPort;
  throw EClientUsageError("unknown kind \"" + kind + "\" (door, police, member, hand or 1 to 4)");
}

std::chrono::milliseconds TimeoutValue(const std::string& text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds);
  // from_chars accepts "inf" and "nan", hence the test for a finite number; "30s" fails because
  // the reading stops before the end. The upper bound keeps the conversion to milliseconds far
  // from overflowing.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(seconds) ||
      seconds <= 0 || seconds > 86400)
    throw EClientUsageError("--timeout wants a number of seconds above 0, not \"" + text + "\"");
  // Rounded to whole milliseconds, but at least 1: 2.5 gives 2500, while 0.0004 would round to 0
  // and leave no time at all.
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

}  // namespace

TClientCall ParseClientArguments(const std::vector<std::string>& arguments) {
  // Sort the words into options with their values and the command with its operands. A
  // fault is raised only after --help had its chance.
  TOptions options;
  // The words that are no options, in their order: the first is the command, the others its
  // operands. Options may stand before, between or after them.
  std::vector<std::string> words;
  std::optional<std::string> fault;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // "-" and "--" count as plain words, which lets "send -" name standard input.
    if (!(argument.size() > 2 && argument.starts_with("--"))) {
      words.push_back(argument);
      continue;
    }
    const auto equals = argument.find('=');
    // For "--port=80" the '=' is at 6, so 4 characters from position 2 give "port". Without '='
    // the length is npos and takes the rest of the word.
    const std::string name = argument.substr(2, equals == std::string::npos ? equals : equals - 2);
    const auto option = kOptionTakesValue.find(name);
    if (option == kOptionTakesValue.end()) {
      // The first fault is kept and the scan goes on, so a later --help is still found. Whether an
      // unknown option has a value can't be told, so the word after it is sorted like the others.
      if (!fault) fault = "unknown option --" + name;
    } else if (!option->second) {
      if (equals != std::string::npos && !fault) fault = "--" + name + " takes no value";
      options[name] = "";
    } else if (equals != std::string::npos) {
      // Only the first '=' separates: --text=a=b gives "a=b". A repeated option keeps its last
      // value.
      options[name] = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // Takes the next word whatever it looks like. That is what makes "--channel -1" work, and it
      // also means that "--text --help" gives a text and no help. The increment keeps the loop
      // from sorting the value again.
      options[name] = arguments[++i];
    } else if (!fault) {
      fault = "--" + name + " wants a value";
    }
  }

  TClientCall call;
  if (Has(options, "help")) {
    // Returns before the command is looked at, so --help works alone or beside faulty words; the
    // caller has to test Help before using the other members.
    call.Help = true;
    return call;
  }
  if (fault) throw EClientUsageError(*fault);
  if (words.empty()) throw EClientUsageError("no command given");

  const std::string command = words.front();
  const std::vector<std::string> operands(words.begin() + 1, words.end());
  const bool send = command == "send";
  // For "send" this is end(), so the code below must test send before it dereferences found.
  const auto found = Commands().find(command);
  if (!send && found == Commands().end())
    throw EClientUsageError("unknown command \"" + command + "\"");
  // The map is sorted, so of several options that don't fit, the alphabetically first is reported.
  for (const auto& [name, value] : options) {
    const bool allowed = kCommonOptions.count(name) != 0 || (send && name == "kind") ||
                         (!send && found->second.Options.count(name) != 0);
    if (!allowed) throw EClientUsageError("\"" + command + "\" takes no option --" + name);
  }

  if (send) {
    if (operands.size() != 1)
      throw EClientUsageError("send wants one file, or - for standard input");
    call.SendFile = operands.front();
    // An unknown kind is refused even when --port is given, because the port is replaced only
    // further down.
    call.Port = Has(options, "kind") ? KindPort(options["kind"]) : kDoorlockPort;
  } else {
    if (!operands.empty())
      throw EClientUsageError("\"" + command + "\" takes no operand \"" + operands.front() + "\"");
    // Presence is all that is checked, in alphabetical order: "issue" without options is told that
    // it wants --in, not --room.
    for (const std::string& name : found->second.Required)
      if (!Has(options, name)) throw EClientUsageError("\"" + command + "\" wants --" + name);
    // Raises EClientUsageError as well when a value has the wrong form, such as a --room without
    // its two '-'.
    call.Document = found->second.Build(options);
    call.Port = found->second.DefaultPort;
  }
  if (Has(options, "host")) call.Host = ParseHost("host", options["host"]);
  // Has to follow both branches above, so that a given port replaces the default of the command or
  // kind.
  if (Has(options, "port")) call.Port = ParsePort("port", options["port"]);
  if (Has(options, "timeout")) call.Timeout = TimeoutValue(options["timeout"]);
  call.Raw = Has(options, "raw");
  return call;
}

std::string ClientUsage() {
  // A raw string, printed with its line breaks and quotes as they stand. Ports, option names and
  // commands are written out by hand here, so a change to the constants, kOptionTakesValue or
  // Commands has to be repeated in this text.
  return R"(Usage: doorlock-client COMMAND [OPTIONS]

Sends one request to the door-lock interface server and prints its answer.

Door-lock requests (default port 8886):
  issue --room B-F-R --in "YYYY-MM-DD HH:MM[:SS]" --out "YYYY-MM-DD HH:MM[:SS]"
        [--guest NAME] [--register-id ID] [--copy] [--keep-open | --no-keep-open]
  read
  erase
Hand-tag requests (default port 8886):
  hand-issue | hand-read | hand-erase
Member-card requests (default port 8883); CHANNEL is hotel (-1), alliance (11) or a number:
  member-write --card-no NO [--text2 TEXT] [--text3 TEXT] [--text4 TEXT] [--channel CHANNEL]
  member-read [--read-flag] [--channel CHANNEL]
  member-print --card-no NO --text TEXT
Police guest registration (default port 8885): the current guest
  police
A document as it stands:
  send FILE|-  [--kind door|police|member|hand]   (- reads standard input)
The PMS's side of a FIAS link (doorlock-client fias-pms --help):
  fias-pms (--listen PORT | --connect HOST:PORT) key|delete|read [OPTIONS]

Options of every command:
  --host HOST        the server (default 127.0.0.1; an IPv6 address as ::1 or [::1])
  --port PORT        its port (default: the request kind's port)
  --timeout SECONDS  how long to wait for the connection and the answer (default 30)
  --raw              print the answer document as it came, not its fields
  --help             print this text

Exit status: 0 answer "200" (or an answer without a result code, as the police kind's),
1 answer "500" (or an unreadable answer), 2 usage error, 3 no answer, 4 no connection.
)";
}
