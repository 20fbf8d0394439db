// The handler of each interface kind, and whether its connections stay open.
#pragma once

#include "host/TcpServer.h"

// The pipeline's table for a kind, from the kind's row: 1 door lock, 2 police, 3 member card,
// 4 hand tag. A number without a row gets none (its connections close unanswered).
TRequestDispatch DispatchForKind(int kind);
