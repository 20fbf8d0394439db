// The member-card kind's row.
#pragma once

#include "protocol/KindRow.h"

// Kind 3: title, port, start line, handler, driver. The windows fill in the Test action.
TKindRow& MemberKindRow();
