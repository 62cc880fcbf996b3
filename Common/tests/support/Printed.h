#ifndef COMMON_TESTS_SUPPORT_PRINTED_H
#define COMMON_TESTS_SUPPORT_PRINTED_H

#include <gtest/gtest.h>

#include <string>

// What `run` printed on standard output.
template <class Run>
std::string printed(Run run) {
  ::testing::internal::CaptureStdout();
  run();
  return ::testing::internal::GetCapturedStdout();
}

#endif
