# cmake -DOBJDUMP=<objdump> -DIMAGE=<dll or exe> -DIMPORTS=<dll,...> [-DEXPORTS=<name,...>] -P CheckImageTables.cmake
#
# Fails unless the Windows image imports from exactly the DLLs IMPORTS names (compared without
# regard to case) and, with EXPORTS, exports exactly those names.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${IMAGE} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${IMAGE} failed")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${table}")
set(imported)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "DLL Name: ([^\n]+)" "\\1" dll "${line}")
  string(TOUPPER "${dll}" dll)
  list(APPEND imported ${dll})
endforeach()
list(REMOVE_DUPLICATES imported)
list(SORT imported)
string(TOUPPER "${IMPORTS}" allowed)
string(REPLACE "," ";" allowed "${allowed}")
list(SORT allowed)
if(NOT imported STREQUAL allowed)
  message(FATAL_ERROR "${IMAGE} imports from ${imported}; expected ${allowed}")
endif()

if(DEFINED EXPORTS)
  # The names follow the "[Ordinal/Name Pointer] Table" heading, one "[ n] name" a line.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([\t ]+\\[ *[0-9]+\\] [^\n]+\n)*)" names "${table}")
  # Square brackets would hold a CMake list together: the names are taken out first.
  string(REGEX REPLACE "[\t ]+\\[ *[0-9]+\\] ([^\n]+)\n" "\\1;" exported "${CMAKE_MATCH_1}")
  list(REMOVE_ITEM exported "")
  list(SORT exported)
  string(REPLACE "," ";" expected "${EXPORTS}")
  list(SORT expected)
  if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${IMAGE} exports ${exported}; expected ${expected}")
  endif()
endif()
message(STATUS "${IMAGE}: imports ${imported}")
