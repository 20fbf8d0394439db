/*
 * Plays the PMS's end of a FIAS link for one record. ParseFiasPeerArguments turns the options into
 * a finished record plus the address to listen on or connect to, and RunFiasPeer then opens a
 * TPeerLink and takes it through link start, request, answer and link end in that fixed order.
 * TPeerLink runs an asynchronous operation on its own event loop until it completes or a deadline
 * passes, which makes the calls look blocking to RunFiasPeer. Records that arrive together are
 * queued in the link and handed out one by one.
 */
#include "client/FiasPeer.h"

#include <asio.hpp>
#include <deque>
#include <map>
#include <set>

#include "client/ClientAddress.h"
#include "client/ClientAnswer.h"
#include "client/ClientCommandLine.h"
#include "text/DateTime.h"

using asio::ip::tcp;

namespace {

// The options of fias-pms and whether a value follows each.
const std::map<std::string, bool> kPeerOptions = {
    {"listen", true},     {"connect", true},     {"code-page", true},
    {"timeout", true},    {"kc", true},          {"room", true},
    {"arrival", true},    {"departure", true},   {"departure-time", true},
    {"guest", true},      {"workstation", true}, {"reservation", true},
    {"duplicate", false}, {"help", false},
};

// Reads the date and writes it again in the form of the record, so that a mistyped date is a usage
// error and is never sent. The option's name serves only the message.
std::string FiasDay(const std::string& option, const std::string& text) {
  const auto value = TryStrToDateTime(text);
  if (!value) throw EClientUsageError("--" + option + " wants a date YYYY-MM-DD, not " + text);
  return FiasDate(*value);
}

// One link to the service: records out, records in, each within a deadline.
class TPeerLink {
 public:
  explicit TPeerLink(std::string codePage) : CodePage_(std::move(codePage)) {}

  using TDeadline = std::chrono::steady_clock::time_point;

  // Waits for the service on the port; the error's text when none came.
  std::string Accept(int port, TDeadline deadline) {
    tcp::acceptor acceptor(Io_);
    asio::error_code ec;
    const tcp::endpoint endpoint(asio::ip::address_v6::any(), static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol(), ec);
    // With v6_only off, the one IPv6 socket takes IPv4 connections too. This and the address reuse
    // must be set before the bind to have an effect on it. The first step that fails leaves its
    // error in ec and the remaining steps are skipped.
    if (!ec) acceptor.set_option(asio::ip::v6_only(false), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(1, ec);
    if (ec) return ec.message();
    bool done = false;
    acceptor.async_accept(Socket_, [&](asio::error_code e) {
      ec = e;
      done = true;
    });
    // Closing the acceptor aborts the pending accept, so that its handler can run and RunUntil can
    // return.
    if (!RunUntil(done, deadline, [&] { acceptor.close(); })) return "no connection in time";
    return ec ? ec.message() : std::string();
  }

  // Connects to the service; the error's text when it failed.
  std::string Connect(const std::string& host, int port, TDeadline deadline) {
    asio::error_code ec;
    tcp::resolver resolver(Io_);
    const auto endpoints = resolver.resolve(host, std::to_string(port), ec);
    if (ec) return ec.message();
    bool done = false;
    asio::async_connect(Socket_, endpoints, [&](asio::error_code e, const tcp::endpoint&) {
      ec = e;
      done = true;
    });
    if (!RunUntil(done, deadline, [&] { Socket_.close(); })) return "no connection in time";
    return ec ? ec.message() : std::string();
  }

  bool Send(const TFiasRecord& record) {
    asio::error_code ec;
    asio::write(Socket_, asio::buffer(EncodeFiasRecord(record, CodePage_)), ec);
    return !ec;
  }

  // The next readable record; none when the connection ended or the deadline passed.
  std::optional<TFiasRecord> Next(TDeadline deadline) {
    for (;;) {
      // Queued records come before any new read. One that can't be decoded is dropped and the loop
      // goes on to the next.
      while (!Frames_.empty()) {
        const std::string bytes = std::move(Frames_.front());
        Frames_.pop_front();
        if (auto record = DecodeFiasRecord(bytes, CodePage_)) return record;
      }
      // Checked only once the queue is empty, so records that came before the connection ended are
      // still delivered. After that, each further call returns at once instead of reading from a
      // dead socket.
      if (Ended_) return std::nullopt;
      std::array<char, 4096> buffer;
      asio::error_code ec;
      size_t got = 0;
      bool done = false;
      Socket_.async_read_some(asio::buffer(buffer), [&](asio::error_code e, size_t n) {
        ec = e;
        got = n;
        done = true;
      });
      if (!RunUntil(done, deadline, [&] { Socket_.cancel(); })) return std::nullopt;
      if (ec) {
        Ended_ = true;
        return std::nullopt;
      }
      // One read may complete several records or none. With none the queue stays empty and the
      // loop reads again, still under the same deadline.
      for (auto& frame : Reader_.Feed(std::string_view(buffer.data(), got)))
        if (!frame.Overlong) Frames_.push_back(std::move(frame.Bytes));
    }
  }

  // The next record with one of the ids, skipping others.
  std::optional<TFiasRecord> NextOf(const std::set<std::string>& ids, TDeadline deadline) {
    // The deadline is a fixed point in time and covers the skipped records as well, so a service
    // that keeps sending other records can't prolong the wait.
    while (auto record = Next(deadline))
      if (ids.count(record->Id) != 0) return record;
    return std::nullopt;
  }

 private:
  // Runs the operation until it is done or the deadline has passed (then it is cancelled
  // and false).
  template <typename Cancel>
  bool RunUntil(bool& done, TDeadline deadline, Cancel cancel) {
    // A loop that ran out of work in an earlier operation stays stopped, and run_one_until would
    // then return 0 at once.
    Io_.restart();
    while (!done && Io_.run_one_until(deadline) > 0) {
    }
    if (done) return true;
    // The pending handler refers to local variables of the caller. It has to run, normally with a
    // cancellation error, before this returns; otherwise a later run of the loop would write into
    // variables that no longer exist.
    cancel();
    Io_.restart();
    Io_.run();
    return false;
  }

  asio::io_context Io_;
  tcp::socket Socket_{Io_};
  std::string CodePage_;
  TFiasRecordReader Reader_;
  // Complete records received but not yet handed out, still encoded.
  std::deque<std::string> Frames_;
  bool Ended_ = false;
};

TFiasRecord LinkRecord(const std::string& id, TDateTime now) {
  TFiasRecord record;
  record.Id = id;
  record.Add("DA", FiasDate(now)).Add("TI", FiasTime(now));
  return record;
}

}  // namespace

TFiasPeerCall ParseFiasPeerArguments(const std::vector<std::string>& arguments, TDateTime now) {
  std::map<std::string, std::string> options;
  std::vector<std::string> words;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (!word.starts_with("--")) {
      words.push_back(word);
      continue;
    }
    std::string name = word.substr(2);
    std::optional<std::string> value;
    // Splits at the first "=" only, so "--guest=A=B" gives the name "guest" and the value "A=B".
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const auto known = kPeerOptions.find(name);
    if (known == kPeerOptions.end()) throw EClientUsageError("unknown option --" + name);
    // The next argument is taken as the value whatever it looks like, even when it starts with
    // "--". Moving i on keeps it from being read again as a word or an option.
    if (known->second && !value) {
      if (i + 1 >= arguments.size()) throw EClientUsageError("--" + name + " wants a value");
      value = arguments[++i];
    }
    if (!known->second && value) throw EClientUsageError("--" + name + " takes no value");
    // A repeated option replaces the earlier value. A flag is stored with an empty text, and its
    // presence in the map is what counts.
    options[name] = value.value_or("");
  }
  TFiasPeerCall call;
  // Help wins over a missing address or command, but not over an unknown option or a missing
  // value, which have already raised their error above.
  if (options.count("help")) {
    call.Help = true;
    return call;
  }
  const auto option = [&](const std::string& name) -> std::optional<std::string> {
    const auto found = options.find(name);
    if (found == options.end()) return std::nullopt;
    return found->second;
  };
  if (option("listen") && option("connect"))
    throw EClientUsageError("--listen or --connect, not both");
  if (const auto listen = option("listen")) {
    call.ListenPort = ParsePort("listen", *listen);
  } else if (const auto connect = option("connect")) {
    const TClientAddress address = ParseHostAndPort("connect", *connect);
    call.Host = address.Host;
    call.Port = address.Port;
  } else {
    throw EClientUsageError("--listen PORT or --connect HOST:PORT is missing");
  }
  if (const auto codePage = option("code-page")) call.CodePage = *codePage;
  if (const auto timeout = option("timeout")) {
    char* end = nullptr;
    const double seconds = std::strtod(timeout->c_str(), &end);
    // The text must be a number to its very end, so "30s" is refused. Written as !(seconds > 0),
    // the test also refuses NaN, which a plain seconds <= 0 would let through; the upper limit is
    // one day. A value of 1.5 becomes 1500 milliseconds.
    if (timeout->empty() || *end != '\0' || !(seconds > 0) || seconds > 86400)
      throw EClientUsageError("--timeout wants seconds, not " + *timeout);
    call.Timeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  }
  if (words.size() != 1) throw EClientUsageError("one of key, delete, read is wanted");
  const std::string& command = words[0];
  // The options each command takes besides those of the link. An empty set marks an unknown
  // command, so a new command needs at least one entry here, and its own record id below.
  const std::set<std::string> allowed =
      command == "key"      ? std::set<std::string>{"kc",          "room",           "arrival",
                                                    "departure",   "departure-time", "guest",
                                                    "workstation", "reservation",    "duplicate"}
      : command == "delete" ? std::set<std::string>{"kc", "room", "workstation", "reservation"}
      : command == "read"   ? std::set<std::string>{"kc", "workstation"}
                            : std::set<std::string>{};
  if (allowed.empty()) throw EClientUsageError("unknown command " + command);
  // Refuses an option that is known but has no meaning for this command, such as --guest with
  // delete, instead of silently ignoring it.
  for (const auto& [name, value] : options)
    if (name != "listen" && name != "connect" && name != "code-page" && name != "timeout" &&
        allowed.count(name) == 0)
      throw EClientUsageError("--" + name + " is no option of " + command);

  // A reference, so the fields added below land in the call that is returned. They are added in
  // the order in which they should stand in the record.
  TFiasRecord& record = call.Record;
  record.Id = command == "key" ? "KR" : command == "delete" ? "KD" : "KZ";
  record.Add("KC", option("kc").value_or("1"));
  record.Add("WS", option("workstation").value_or("FIAS-TEST"));
  if (command == "key") {
    const auto room = option("room");
    const auto departure = option("departure");
    if (!room || !departure) throw EClientUsageError("key wants --room and --departure");
    record.Add("KT", option("duplicate") ? "D" : "N");
    record.Add("RN", *room);
    // Without --arrival the guest arrives today, by the time passed in. The default goes through
    // the same date conversion as a typed value.
    record.Add("GA",
               FiasDay("arrival", option("arrival").value_or(FormatDateTime("yyyy-mm-dd", now))));
    record.Add("GD", FiasDay("departure", *departure));
    if (const auto time = option("departure-time")) record.Add("DT", *time);
    if (const auto guest = option("guest")) record.Add("GN", *guest);
    if (const auto reservation = option("reservation")) record.Add("G#", *reservation);
  } else if (command == "delete") {
    const auto room = option("room");
    if (!room) throw EClientUsageError("delete wants --room");
    record.Add("RN", *room);
    if (const auto reservation = option("reservation")) record.Add("G#", *reservation);
  }
  record.Add("DA", FiasDate(now)).Add("TI", FiasTime(now));
  return call;
}

std::string FiasPeerUsage() {
  return R"(Usage: doorlock-client fias-pms (--listen PORT | --connect HOST:PORT) COMMAND [OPTIONS]

Plays the PMS's FIAS interface controller: waits for the service on PORT (its [FIAS] Role
client) or connects to it (Role server), starts the link, sends one record, prints the
answer's fields and ends the link. An IPv6 HOST goes in brackets: --connect [::1]:5010.

Commands:
  key --room ROOM --departure YYYY-MM-DD [--arrival YYYY-MM-DD] [--departure-time HH:MM]
      [--guest NAME] [--reservation G#] [--duplicate]      a key request KR (KT N, or D)
  delete --room ROOM [--reservation G#]                    a key delete KD (a checkout)
  read                                                     a key read KZ
Options:
  --kc ID            the key coder (encoder; default 1)
  --workstation WS   the workstation (default FIAS-TEST)
  --code-page CP     the link's code page (default UTF-8; GBK, CP1252 ...)
  --timeout SECONDS  for the connection and for the answer each (default 30)

Exit status: 0 answer AS OK, 1 any other AS, 2 usage error, 3 no answer, 4 no connection.
)";
}

EClientStatus RunFiasPeer(const TFiasPeerCall& call, std::ostream& out, std::ostream& err) {
  // Evaluated anew for each phase: with a timeout of 30 seconds, the wait for the link description
  // and the wait for the answer get 30 seconds each, whatever the phases before them used up.
  const auto deadline = [&] { return std::chrono::steady_clock::now() + call.Timeout; };
  TPeerLink link(call.CodePage);
  const std::string where = call.ListenPort ? "port " + std::to_string(*call.ListenPort)
                                            : ShownAddress(call.Host, call.Port);
  const std::string error = call.ListenPort ? link.Accept(*call.ListenPort, deadline())
                                            : link.Connect(call.Host, call.Port, deadline());
  if (!error.empty()) {
    err << "doorlock-client: no FIAS link on " << where << ": " << error << '\n';
    return kClientNoConnection;
  }
  // The link start: LS, the service's description up to its LA, then LA back.
  const TDateTime now = SystemNow();
  // The service's other records before its LA are read and skipped. The request may go out only
  // after both sides have sent LA, so a failure here ends the call before it is sent.
  if (!link.Send(LinkRecord("LS", now)) || !link.NextOf({"LA"}, deadline())) {
    err << "doorlock-client: the service did not describe the link (LD ... LA)\n";
    return kClientNoAnswer;
  }
  link.Send(LinkRecord("LA", now));
  link.Send(call.Record);
  // A key read is answered under its own id, KZ; a key request and a key delete are both answered
  // with KA.
  const auto answer = link.NextOf({call.Record.Id == "KZ" ? "KZ" : "KA"}, deadline());
  if (!answer) {
    err << "doorlock-client: no answer to " << call.Record.Text() << '\n';
    return kClientNoAnswer;
  }
  out << answer->Id << ":\n";
  for (const auto& [id, value] : answer->Fields)
    out << id << ":" << (value.empty() ? "" : " " + TerminalText(value)) << '\n';
  // The end: LE, and the service's LE back (briefly).
  link.Send(LinkRecord("LE", SystemNow()));
  // Waits two seconds at most, independent of the call's timeout. The result is ignored because
  // the answer is already printed, and a service that doesn't confirm the end must not change the
  // exit status.
  link.NextOf({"LE"}, std::chrono::steady_clock::now() + std::chrono::seconds(2));
  // Only an AS field of exactly "OK" counts as success. The answer's fields have been printed
  // either way, so the reason for a refusal is visible.
  return answer->Field("AS") == "OK" ? kClientSuccess : kClientFailure;
}
