// The door-lock kind's row.
#pragma once

#include "protocol/KindRow.h"

// Kind 1: title, port, start line, handler, the keep-open flag, the MF encoder driver. The
// windows fill in the Test action.
TKindRow& DoorlockKindRow();
