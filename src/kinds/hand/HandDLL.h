// The binding of the hand-tag driver library: THandFunctions holds its functions
// (drivers/HandTag.h declares and lists them; ShowOptions is optional, nullptr when the
// library has none), THandDLL is the library loaded (TDriverLibrary).
#pragma once

#include <HandTag.h>

#include "device/DriverBuffer.h"
#include "device/DriverLibrary.h"

// The hand-tag library's file name on this platform: HandTag.dll, libHandTag.so.
inline constexpr const char* HandDLLFileName = DRIVER_LIBRARY_FILE_NAME("HandTag");

DRIVER_LIBRARY(THandDLL, THandFunctions, HANDTAG_FUNCTIONS, HandDLLFileName, "手牌驱动库");

// The buffers the program hands to the library's functions are the size its header states.
static_assert(HANDTAG_BUFFER_SIZE == DriverBufferSize);
