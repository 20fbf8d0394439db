/*
 * Turns the arguments of one call into an exchange with a server, its printed result and an exit
 * status. The FIAS command branches off first and has its own parser, usage text and runner; any
 * other call is parsed, gets its document from the options or from a file, and goes through
 * Exchange. Texts are handled in UTF-8 inside and converted to the system code page as they are
 * written out, except for a raw answer.
 */
#include "client/ClientRun.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "client/ClientAddress.h"
#include "client/ClientAnswer.h"
#include "client/ClientCommandLine.h"
#include "client/ClientConnection.h"
#include "client/FiasPeer.h"
#include "text/CodePage.h"
#include "text/DateTime.h"

namespace {

constexpr const char* kProgram = "doorlock-client: ";

// A message line on `err`, in the system code page.
void Complain(std::ostream& err, const std::string& text) {
  err << codepage::ToSystem(kProgram + text) << '\n';
}

// The bytes of the document to send: the file's or standard input's, as they stand.
std::optional<std::string> ReadDocument(const std::string& file, std::istream& in) {
  if (file == "-") {
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Empty input is no failure: it gives an empty document. Only a stream that broke while
    // reading gives none.
    if (in.bad()) return std::nullopt;
    return bytes.str();
  }
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) return std::nullopt;
  return bytes;
}

// "fias-pms ...": the PMS's side of a FIAS link.
EClientStatus RunFiasPeerCommand(const std::vector<std::string>& arguments, std::ostream& out,
                                 std::ostream& err) {
  TFiasPeerCall call;
  try {
    // Skips the command word itself, so the arguments must not be empty; RunClient checks that
    // before it calls here.
    call = ParseFiasPeerArguments({arguments.begin() + 1, arguments.end()}, SystemNow());
  } catch (const EClientUsageError& e) {
    Complain(err, e.what());
    err << codepage::ToSystem(FiasPeerUsage());
    return kClientUsage;
  }
  if (call.Help) {
    out << codepage::ToSystem(FiasPeerUsage());
    return kClientSuccess;
  }
  // The peer writes UTF-8 into these buffers, which are converted once it has finished. Nothing
  // therefore appears while the link is still running.
  std::ostringstream shown, complaints;
  const EClientStatus status = RunFiasPeer(call, shown, complaints);
  out << codepage::ToSystem(shown.str());
  err << codepage::ToSystem(complaints.str());
  return status;
}

}  // namespace

EClientStatus RunClient(const std::vector<std::string>& arguments, std::istream& in,
                        std::ostream& out, std::ostream& err) {
  if (!arguments.empty() && arguments.front() == "fias-pms")
    return RunFiasPeerCommand(arguments, out, err);
  TClientCall call;
  try {
    call = ParseClientArguments(arguments);
  } catch (const EClientUsageError& e) {
    Complain(err, e.what());
    err << codepage::ToSystem(ClientUsage());
    return kClientUsage;
  }
  if (call.Help) {
    out << codepage::ToSystem(ClientUsage());
    return kClientSuccess;
  }
  if (call.SendFile) {
    const auto document = ReadDocument(*call.SendFile, in);
    if (!document) {
      Complain(err, "can't read " + *call.SendFile);
      return kClientUsage;
    }
    call.Document = *document;
  }

  const std::string server = ShownAddress(call.Host, call.Port);
  const TExchange exchange = Exchange(call.Host, call.Port, call.Document, call.Timeout);
  switch (exchange.Outcome) {
    case TExchange::End::kNoConnection:
      Complain(err, "no connection to " + server + ": " + exchange.Error);
      return kClientNoConnection;
    case TExchange::End::kNoAnswer:
      Complain(err, "no answer from " + server + ": " + exchange.Error);
      return kClientNoAnswer;
    case TExchange::End::kAnswer:
      break;
  }

  // Parsed even for a raw print, because the exit status is taken from the parsed answer.
  const TAnswer answer = ReadAnswer(exchange.Document);
  if (call.Raw) {
    // The received bytes go out without a code page conversion, so a script gets the document
    // exactly as the server encoded it.
    out << exchange.Document << '\n';
  } else if (answer.Readable) {
    out << codepage::ToSystem(FormatAnswer(answer));
  } else {
    out << codepage::ToSystem(TerminalText(exchange.Document)) << '\n';
    Complain(err, "the answer is no XML document");
  }
  return AnswerStatus(answer);
}
