#ifndef COMMON_TESTS_SUPPORT_PRINTED_H
#define COMMON_TESTS_SUPPORT_PRINTED_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// What `run` printed on standard output. A run that throws ends the capture
// too, and what it printed goes on to standard output: an open capture would
// abort the next one, and with it every later test.
template <class Run>
std::string printed(Run run) {
  class Capture {
   public:
    Capture() { ::testing::internal::CaptureStdout(); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    ~Capture() {
      if (open_) std::fputs(::testing::internal::GetCapturedStdout().c_str(), stdout);
    }

    std::string take() {
      open_ = false;
      return ::testing::internal::GetCapturedStdout();
    }

   private:
    bool open_ = true;
  } capture;
  run();
  return capture.take();
}

#endif
