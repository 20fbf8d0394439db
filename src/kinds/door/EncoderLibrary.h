// The binding of the lock maker's card encoder library: TNewICFunctions holds its six
// functions (drivers/NewICdll.h declares and lists them, all required), TNewICDLL is the
// library loaded (TDriverLibrary: Load(directory) raises ENewICDLLError).
#pragma once

// Angle brackets: the library's own header from the drivers' include root, never this folder
// (where letter case is ignored, this file would pass for NewICdll.h).
#include <NewICdll.h>

#include <cstddef>

#include "device/DriverBuffer.h"
#include "device/DriverLibrary.h"

// The encoder library's file name on this platform: NewICdll.dll, libNewICdll.so.
inline constexpr const char* NewICDLLFileName = DRIVER_LIBRARY_FILE_NAME("NewICdll");

DRIVER_LIBRARY(TNewICDLL, TNewICFunctions, NEWIC_FUNCTIONS, NewICDLLFileName, "编码器库");

// The buffers the program hands to the library's functions are the size its header states.
static_assert(NEWIC_BUFFER_SIZE == DriverBufferSize);

using ENewICDLLError = ELibraryError;

// The size of every text buffer handed to the library.
inline constexpr std::size_t NewICBufferSize = NEWIC_BUFFER_SIZE;
