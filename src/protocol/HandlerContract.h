// What the request pipeline and the handlers of every interface kind agree on.
#pragma once

#include <optional>
#include <string>

#include "protocol/Outcome.h"

// The connection a request came on, as a handler sees it.
class TConnection {
 public:
  virtual ~TConnection() = default;
  // Writes all bytes as one piece without waiting on the client: what the client can't take
  // at once is delivered after the request, within the listener's write time limit. Raises
  // an error with its text when the connection is already broken or closed.
  virtual void Write(const std::string& bytes) = 0;
};

// A request handler: created for one request, runs it whole, destroyed.
class TMessageHandler {
 public:
  virtual ~TMessageHandler() = default;
  // Parses, acts, writes at most one response on the connection and logs. An error ends the
  // request without an answer and reaches the pipeline.
  virtual void HandleRequest(TConnection& connection, const std::string& request) = 0;
  // Answers the request as its operation failed, without the device and the record store: for
  // a request that waited too long for its turn. Reads, logs and answers as HandleRequest does
  // when the operation fails; an error ends the request without an answer.
  virtual void AnswerFailed(TConnection& connection, const std::string& request) = 0;
  // What the request came to once HandleRequest or AnswerFailed returned; empty when it was
  // not answered (a request of a type the kind does not know, an error).
  virtual std::optional<TOutcomeResult> Outcome() const { return std::nullopt; }
};
