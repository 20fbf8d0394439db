// The handler of each interface kind, and whether its connections stay open.
#pragma once

#include "host/TcpServer.h"

// The pipeline's table for a kind: 1 door lock, 2 police, 3 member card, 4 hand tag. A kind
// whose handler is not part of this build gets none (its connections close unanswered).
TRequestDispatch DispatchForKind(int kind);
