// doorlock-client fias-pms: the PMS's side of a FIAS link for testing a site before the PMS
// is connected. It plays the PMS's interface controller: waits for the service (or connects to
// it), starts the link, sends one key record, prints the answer's fields and ends the link.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "client/ClientStatus.h"
#include "text/DateTime.h"
#include "text/FiasRecord.h"

// What one call of the peer does.
struct TFiasPeerCall {
  bool Help = false;
  // --listen PORT: wait for the service to connect (its client role); else --connect.
  std::optional<int> ListenPort;
  // --connect HOST:PORT, the host as the resolver takes it (an IPv6 address without brackets).
  std::string Host;
  int Port = 0;
  std::string CodePage = "UTF-8";
  std::chrono::milliseconds Timeout{30000};
  // The record to send (KR, KD or KZ).
  TFiasRecord Record;
};

// Reads the words after "fias-pms" (UTF-8); `now` dates the record. Raises EClientUsageError.
TFiasPeerCall ParseFiasPeerArguments(const std::vector<std::string>& arguments, TDateTime now);

// The usage text of fias-pms.
std::string FiasPeerUsage();

// Runs the call: the link, the record, the answer's fields on `out` ("KA:", then "AS: OK",
// ... one per line, shown as TerminalText), messages on `err`, UTF-8. Success for AS OK,
// failure for any other AS, no answer when none came within the time-out, no connection when
// none was made.
EClientStatus RunFiasPeer(const TFiasPeerCall& call, std::ostream& out, std::ostream& err);
