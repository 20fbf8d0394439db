// The windows of the hand tag, for the kind table (its test window).
#pragma once

#include "protocol/KindWindowsRow.h"

const TKindWindowsRow& HandWindowsRow();
