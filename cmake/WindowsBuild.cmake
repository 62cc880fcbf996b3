# The Windows build (MinGW-w64, see cmake/mingw-w64-*.cmake): the two Windows deliverables,
# Tindraw.dll and Mirelow.exe, with the test programs of what they are made of. Tests run
# under the toolchain's emulator (Wine).

# GoogleTest from Debian's source package, built with the cross compiler.
set(ZAVO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${ZAVO_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# Programs and DLLs carry the C++ runtime and the threads library in them: on the target they
# need nothing but Windows' own DLLs.
add_link_options(-static)
# Programs and DLLs in one folder, where Windows looks for a program's DLLs first.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

include(cmake/ZavoTargets.cmake)

add_subdirectory(Tindraw)
