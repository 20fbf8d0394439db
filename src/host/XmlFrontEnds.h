// Which front end serves a kind's devices on the XML port: the handler of one request over a
// device, and the front end's rule for an answer it could not write.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "protocol/Device.h"
#include "protocol/HandlerContract.h"
#include "protocol/KindRow.h"

struct TXmlService {
  // A new handler for one request over the device as it is now (its driver installed or not).
  std::function<std::unique_ptr<TMessageHandler>()> CreateHandler;
  // Told the error's text when an answer could not be delivered after its request ended;
  // empty: dropped.
  std::function<void(const std::string&)> WriteFailed;
};

// The XML service of `device`, a device of the kind `row`; the device outlives it. A row that
// no XML front end serves has an empty service (no handler).
TXmlService XmlServiceFor(const TKindRow& row, TDevice& device);
