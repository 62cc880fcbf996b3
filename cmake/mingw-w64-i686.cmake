# Cross build for 32-bit Windows with MinGW-w64 (Debian's g++-mingw-w64-i686-posix); running
# the programs needs 32-bit Wine (wine32).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZAVO_MINGW_TRIPLE i686-w64-mingw32)
set(ZAVO_WINE /usr/lib/wine/wine)
# SSE2 arithmetic: doubles are computed as doubles, as on x86-64, not in the x87 unit's
# extended precision.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
