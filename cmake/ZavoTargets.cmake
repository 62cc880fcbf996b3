# Helpers that give every folder the same kind of test, fuzz and benchmark targets.

# Test executables whose suites must also run under ThreadSanitizer.
add_custom_target(threaded_tests)
# libFuzzer executables (BUILD_FUZZERS=ON).
add_custom_target(fuzzers)
# Test executables that run programs of the build (label "programs"), with those programs.
add_custom_target(program_tests)

# GoogleTest and GoogleMock, parsed once for every test executable instead of once per test
# source. An executable itself, so that it is compiled position-independent the same way as the
# test executables that reuse its header.
add_executable(zavo_test_pch EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/TestHeaders.cpp)
target_link_libraries(zavo_test_pch PRIVATE GTest::gmock GTest::gtest GTest::gtest_main)
target_precompile_headers(zavo_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)

# The sources a ThreadSanitizer build needs of a test executable: those that define a suite
# whose name ends in "Threads" and those that define no test (fixtures, helpers). Only those
# suites run under ThreadSanitizer, so compiling the others there is wasted.
function(zavo_threads_sources out)
  set(kept)
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(READ ${path} text)
    if(text MATCHES "(TEST|TEST_F|TEST_P|TYPED_TEST)\\([A-Za-z0-9_]*Threads," OR
       NOT text MATCHES "(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# zavo_wide_time_sources(<files...>)
#
# 64-bit time_t, off_t and struct stat for sources in which none of them crosses an interface
# shared with the platform or the middleware, so that they hold times past 2038 and files of
# any size and inode number. A 32-bit Linux C library offers them only on request; every other
# target has them already.
function(zavo_wide_time_sources)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_DEFINITIONS _TIME_BITS=64 _FILE_OFFSET_BITS=64)
  endif()
endfunction()

# zavo_add_tests(<name> SOURCES <files...> LIBRARIES <targets...> [THREADED])
#
# One GoogleTest executable per folder. With THREADED, suites whose name ends
# in "Threads" carry the ctest label "threads" and the executable joins the
# target "threaded_tests" built by the ThreadSanitizer run, which compiles
# only the sources those suites need.
function(zavo_add_tests name)
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;LIBRARIES" ${ARGN})
  if(ARG_THREADED AND ZAVO_SANITIZE STREQUAL "thread")
    zavo_threads_sources(ARG_SOURCES ${ARG_SOURCES})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  target_precompile_headers(${name} REUSE_FROM zavo_test_pch)
  if(WIN32)
    # One run of the whole program under Wine: starting Wine once per test case would cost
    # more than the tests.
    add_test(NAME ${name} COMMAND ${name})
    return()
  endif()
  # ctest starts the program once per test case; linked at a fixed address, a sanitized test
  # program no longer relocates its sanitizer metadata at every start.
  target_link_options(${name} PRIVATE -no-pie)
  if(ARG_THREADED)
    gtest_discover_tests(${name} TEST_FILTER "-*Threads.*" DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(${name} TEST_FILTER "*Threads.*" DISCOVERY_TIMEOUT 60 PROPERTIES LABELS threads)
    add_dependencies(threaded_tests ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# zavo_add_program_tests(<name> SOURCES <files...> [LIBRARIES <targets...>]
#                        PROGRAMS <NAME>=<target>...)
#
# Tests that run programs of the build as child processes (RunningProgram.h): each case is a
# ctest labelled "programs", and the executable joins the target "program_tests". Every
# program is built with it, its path given to the sources as the definition <NAME>.
function(zavo_add_program_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;PROGRAMS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE running_program ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main
                        Threads::Threads)
  foreach(program ${ARG_PROGRAMS})
    string(REPLACE "=" ";" pair ${program})
    list(GET pair 0 definition)
    list(GET pair 1 target)
    target_compile_definitions(${name} PRIVATE ${definition}="$<TARGET_FILE:${target}>")
    add_dependencies(${name} ${target})
  endforeach()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS programs)
  add_dependencies(program_tests ${name})
endfunction()

# zavo_add_fuzz_target(<name> SOURCES <files...> LIBRARIES <targets...>)
#
# The sources define LLVMFuzzerTestOneInput. Every build gets <name>_replay,
# which runs the target over fuzz/corpus/<name> as the ctest "fuzz.<name>"
# (label "fuzz"); with BUILD_FUZZERS the libFuzzer executable <name>_fuzzer.
function(zavo_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${ARG_LIBRARIES})
  add_test(NAME fuzz.${name} COMMAND ${name}_replay ${corpus})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
  if(BUILD_FUZZERS)
    add_executable(${name}_fuzzer ${ARG_SOURCES})
    target_link_libraries(${name}_fuzzer PRIVATE ${ARG_LIBRARIES})
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name}_fuzzer)
  endif()
endfunction()

# zavo_add_benchmark(<name> SOURCES <files...> LIBRARIES <targets...>)
#
# A Google Benchmark executable bench_<name>; never run as a test.
function(zavo_add_benchmark name)
  if(NOT BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBRARIES} benchmark::benchmark Threads::Threads)
endfunction()
