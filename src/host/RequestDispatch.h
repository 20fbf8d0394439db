// The handler of each interface kind, and whether its connections stay open.
#pragma once

#include <memory>

#include "host/ServiceStatus.h"
#include "host/TcpServer.h"
#include "protocol/KindRow.h"

// The pipeline's table for a device of the kind `row`: the device's handlers and keep-open
// flag, the kind's rule for a failed answer write. With a status, its handlers' requests are
// counted there.
TRequestDispatch DispatchFor(const TKindRow& row, TDevice& device,
                             std::shared_ptr<TServiceStatus> status = nullptr);
