// Which XML front end serves a kind's devices on the XML port.
#pragma once

#include <memory>

#include "frontends/xml/XmlKindService.h"
#include "protocol/Device.h"
#include "protocol/KindRow.h"

// The XML front end of `device`, a device of the kind `row`, handing its operations to that
// device; the device outlives it. Null for a row that no XML front end serves.
std::unique_ptr<TXmlKindService> XmlServiceFor(const TKindRow& row, TDevice& device);
