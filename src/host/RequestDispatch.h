// The XML front end of each interface kind, and where its requests are counted.
#pragma once

#include <memory>

#include "host/ServiceStatus.h"
#include "host/TcpServer.h"
#include "protocol/KindRow.h"

// The pipeline's table for a device of the kind `row`: the kind's XML front end over the
// device. With a status, its requests are counted there.
TRequestDispatch DispatchFor(const TKindRow& row, TDevice& device,
                             std::shared_ptr<TServiceStatus> status = nullptr);
