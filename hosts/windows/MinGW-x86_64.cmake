# 64-bit Windows (x64) with mingw-w64.
set(DOORLOCK_MINGW_MACHINE x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
