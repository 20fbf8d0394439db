// What the request pipeline and the handlers of every interface kind agree on.
#pragma once

#include <string>

// The connection a request came on, as a handler sees it.
class TConnection {
 public:
  virtual ~TConnection() = default;
  // Writes all bytes in one write; raises an error with its text when that fails.
  virtual void Write(const std::string& bytes) = 0;
};

// A request handler: created for one request, runs it whole, destroyed.
class TMessageHandler {
 public:
  virtual ~TMessageHandler() = default;
  // Parses, acts, writes at most one response on the connection and logs. An error ends the
  // request without an answer and reaches the pipeline.
  virtual void HandleRequest(TConnection& connection, const std::string& request) = 0;
};
