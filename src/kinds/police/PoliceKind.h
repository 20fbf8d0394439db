// The police guest-registration kind's row.
#pragma once

#include "protocol/KindRow.h"

// Kind 2: title, port, start line, handler, driver. The windows fill in the Test action.
TKindRow& PoliceKindRow();
