// The XML front end's adapters, one for each kind it serves, in one table by the kind's name:
// each turns the kind's requests into its operations for one device and their outcomes into
// its answers.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "frontends/xml/XmlDispatch.h"
#include "frontends/xml/XmlKindService.h"
#include "protocol/Device.h"
#include "protocol/KindRow.h"
#include "settings/SysOptionUnit.h"

// The XML front end of `device`, a device of the kind `row`, handing its operations to that
// device, reading the door lock's issues with `settings` and writing its lines to `log` (the
// run's; null: nowhere); the device, the settings and the log outlive it. Null for a kind that
// the XML front end does not serve.
std::unique_ptr<TXmlKindService> XmlServiceFor(const TKindRow& row, TDevice& device,
                                               const TSysOption& settings, const TLogFile* log);

// What a listener for `device` serves with: its front end (none: connections close), the front
// end's rule for an answer it could not write, the log that it and the listener write to, and
// `started` and `ended` told of each request (either may be empty).
TRequestDispatch XmlDispatchFor(const TKindRow& row, TDevice& device, const TSysOption& settings,
                                const TLogFile* log, std::function<void()> started = {},
                                std::function<void(std::optional<TOutcomeResult>)> ended = {});
