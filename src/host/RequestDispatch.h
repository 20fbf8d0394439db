// The handler of each interface kind, and whether its connections stay open.
#pragma once

#include <memory>

#include "host/ServiceStatus.h"
#include "host/TcpServer.h"

// The pipeline's table for a kind, from the kind's row: 1 door lock, 2 police, 3 member card,
// 4 hand tag. A number without a row gets none (its connections close unanswered).
// With a status, its handlers' requests are counted there.
TRequestDispatch DispatchForKind(int kind, std::shared_ptr<TServiceStatus> status = nullptr);
