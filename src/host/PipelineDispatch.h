// What the request pipeline does by interface kind.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "protocol/HandlerContract.h"

struct TRequestDispatch {
  // A new handler for one request; nullptr when the kind has none (the connection closes).
  std::function<std::unique_ptr<TMessageHandler>()> CreateHandler;
  // Asked after each request: leave the connection open for the next one?
  std::function<bool()> KeepOpen;
  // Told the error's text when a response that the client had not yet taken when its request
  // ended could not be delivered (a client that does not read its answers, or went away);
  // empty: such a failure is dropped silently.
  std::function<void(const std::string&)> WriteFailed;
};
