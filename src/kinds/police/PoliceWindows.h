// The windows of the police guest registration, for the kind table (its test window).
#pragma once

#include "protocol/KindWindowsRow.h"

const TKindWindowsRow& PoliceWindowsRow();
