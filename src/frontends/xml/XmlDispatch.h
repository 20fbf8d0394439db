// What a listener's sessions serve requests with: the kind's XML front end over the listener's
// device, and where each request is counted.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "frontends/xml/XmlKindService.h"
#include "log/LogFileUnit.h"
#include "protocol/Outcome.h"

struct TRequestDispatch {
  // The front end; null when the kind has none (a request closes its connection).
  std::shared_ptr<TXmlKindService> Service;
  // Told the error's text when an answer could not be written (the front end's rule); empty:
  // dropped without a trace.
  std::function<void(const std::string&)> WriteFailed;
  // Told on the device's worker as a request's turn comes and it is served, and once it came
  // to what it came to (empty: not answered); either may be empty.
  std::function<void()> Started;
  std::function<void(std::optional<TOutcomeResult>)> Ended;
  // Where the listener logs its own lines (refused connections, requests that took too long or
  // whose client went away); null: nowhere. It outlives the listener.
  const TLogFile* Log = nullptr;
};
