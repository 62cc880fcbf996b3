# cmake -DCOMPILER=<c++ compiler> -DSOURCE=<the reader's floating-point source> -P X87BuildRefused.cmake
#
# Compiled for i386 with x87 arithmetic (plain -m32) the source stops at its #error; with SSE2
# arithmetic (the toolchain files' -m32 -msse2 -mfpmath=sse) it does not. Only the
# preprocessor runs: the #error comes before any header, so no 32-bit headers are needed.
set(refusal "the number reader needs SSE2 arithmetic")

function(preprocess out)  # <flags...>
  execute_process(COMMAND ${COMPILER} -std=c++17 ${ARGN} -E ${SOURCE} -o ${CMAKE_CURRENT_BINARY_DIR}/x87-check.ii
                  RESULT_VARIABLE status ERROR_VARIABLE messages OUTPUT_QUIET)
  set(${out} "${status}: ${messages}" PARENT_SCOPE)
endfunction()

preprocess(plain -m32)
if(NOT plain MATCHES "${refusal}")
  if(plain MATCHES "m32")
    message("not checked here: ${COMPILER} does not build for i386 (-m32): ${plain}")
    return()
  endif()
  message(FATAL_ERROR "plain -m32 (x87 arithmetic) was not refused: ${plain}")
endif()
preprocess(sse -m32 -msse2 -mfpmath=sse)
if(sse MATCHES "${refusal}")
  message(FATAL_ERROR "-m32 -msse2 -mfpmath=sse was refused: ${sse}")
endif()
message("plain -m32 refused, -m32 -msse2 -mfpmath=sse taken")
