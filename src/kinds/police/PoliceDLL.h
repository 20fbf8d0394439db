// The binding of the police driver library: TPoliceFunctions holds its functions
// (drivers/PoliceGuest.h declares and lists them; GetGuest is required, ShowOptions optional
// and nullptr when the library has none), TPoliceDLL is the library loaded (TDriverLibrary).
#pragma once

#include <PoliceGuest.h>

#include "device/DriverBuffer.h"
#include "device/DriverLibrary.h"

// The police library's file name on this platform: PoliceGuest.dll, libPoliceGuest.so.
inline constexpr const char* PoliceDLLFileName = DRIVER_LIBRARY_FILE_NAME("PoliceGuest");

DRIVER_LIBRARY(TPoliceDLL, TPoliceFunctions, POLICEGUEST_FUNCTIONS, PoliceDLLFileName,
               "公安驱动库");

// The buffers the program hands to the library's functions are the size its header states.
static_assert(POLICEGUEST_BUFFER_SIZE == DriverBufferSize);
