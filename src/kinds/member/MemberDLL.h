// The binding of the member-card driver library: TMemberFunctions holds its functions
// (drivers/MemberCard.h declares and lists them; ShowOptions is optional, nullptr when the
// library has none), TMemberDLL is the library loaded (TDriverLibrary).
#pragma once

#include <MemberCard.h>

#include "device/DriverBuffer.h"
#include "device/DriverLibrary.h"

// The member-card library's file name on this platform: MemberCard.dll, libMemberCard.so.
inline constexpr const char* MemberDLLFileName = DRIVER_LIBRARY_FILE_NAME("MemberCard");

DRIVER_LIBRARY(TMemberDLL, TMemberFunctions, MEMBERCARD_FUNCTIONS, MemberDLLFileName,
               "会员卡驱动库");

// The buffers the program hands to the library's functions are the size its header states.
static_assert(MEMBERCARD_BUFFER_SIZE == DriverBufferSize);
