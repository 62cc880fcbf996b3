# The Windows build (MinGW-w64, see cmake/mingw-w64-*.cmake): the two Windows deliverables,
# Tindraw.dll and Mirelow.exe, with the test programs of what they are made of. Tests run
# under the toolchain's emulator (Wine).

# GoogleTest from Debian's source package, built with the cross compiler.
set(ZAVO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${ZAVO_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# Programs and DLLs in one folder, where Windows looks for a program's DLLs first.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # 32-bit MinGW unwinds with DWARF tables, which do not reach from one module's static
  # runtime into another's: what the plug-in DLL throws is caught by the manager only through
  # one shared C++ runtime, whose DLLs go beside the programs. (Tindraw.dll links its own.)
  foreach(runtime libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(COPY ${path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endforeach()
else()
  # Programs and DLLs carry the C++ runtime and the threads library in them: on the target
  # they need nothing but Windows' own DLLs.
  add_link_options(-static)
endif()
# A DLL exports its own functions only, not those of the static runtime libraries in it.
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--exclude-libs,ALL")

# The C runtime's thread-safe localtime_s and gmtime_s under their POSIX names
# (localtime_r, gmtime_r), as MinGW-w64's <time.h> offers them.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)

include(cmake/ZavoTargets.cmake)

add_subdirectory(Tindraw)

add_subdirectory(src/zavo-numbers)
add_subdirectory(standins/platform)
add_subdirectory(standins/archive-plugin)
add_subdirectory(src/zavo-util)
add_subdirectory(src/zavo-log)
add_subdirectory(src/zavo-kiv)
add_subdirectory(Common)
add_subdirectory(Mirelow)
