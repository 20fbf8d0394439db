// The hand-tag kind's row.
#pragma once

#include "protocol/KindRow.h"

// Kind 4: title, port, start line, handler, driver. The windows fill in the Test action.
TKindRow& HandKindRow();
