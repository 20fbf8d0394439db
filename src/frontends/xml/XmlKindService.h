// What the XML listener hands a request to: one kind's front end over one device. The request
// is read where it arrives, its operation handed to the device, and the operation's outcome
// made the answer; the listener writes it. No socket reaches a kind or its device.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "frontends/xml/ResponseFraming.h"
#include "protocol/Outcome.h"

// What came of one request, made on the device's worker in the request's turn.
struct TXmlReply {
  // The device's worker took the request up; false: the listener no longer wanted it (a stop,
  // a client that went away) and nothing was done or logged for it.
  bool TakenUp = false;
  // The answer document (without its 0 byte); empty: none is written.
  std::optional<std::string> Document;
  // What the request came to, for the service status; empty: not answered (a type the kind
  // does not know, a request that could not be read, an error of the device).
  std::optional<TOutcomeResult> Outcome;
  // The connection stays open for the next request.
  bool KeepOpen = false;
  // The request ended by an error (one that can't be read, an error of the device): no answer,
  // and the connection closes.
  bool Error = false;
};

class TXmlKindService {
 public:
  virtual ~TXmlKindService() = default;

  // Reads `request` (as it arrived, decoded to UTF-8) and hands its operation to the device.
  // `wanted` is the listener's: asked on the device's worker as the request's turn comes
  // (false: dropped there). `done` gets the reply on the device's worker, always once.
  virtual void Serve(const std::string& request, std::function<bool()> wanted,
                     std::function<void(TXmlReply)> done) = 0;
  // What an answer that could not be written leaves behind.
  virtual TFailedWrite FailedWrites() const = 0;
};
