# 32-bit Windows (x86) with mingw-w64.
set(DOORLOCK_MINGW_MACHINE i686)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
