# Cross build for 32-bit Windows with MinGW-w64 (Debian's g++-mingw-w64-i686-posix); running
# the programs needs 32-bit Wine (wine32).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZAVO_MINGW_TRIPLE i686-w64-mingw32)
set(ZAVO_WINE /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
