// The windows of the door lock, for the kind table (its test window, its lock options window).
#pragma once

#include "protocol/KindWindowsRow.h"

const TKindWindowsRow& DoorlockWindowsRow();
