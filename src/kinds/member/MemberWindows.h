// The windows of the member card, for the kind table (its test window).
#pragma once

#include "protocol/KindWindowsRow.h"

const TKindWindowsRow& MemberWindowsRow();
