#include "Printed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

namespace {

// A run that throws must not leave its capture open: the next capture would
// abort the whole test program.
TEST(Printed, ReleasesTheCaptureWhenTheRunThrows) {
  EXPECT_THROW(printed([] {
                 std::printf("half a line");
                 throw std::runtime_error("failed half-way");
               }),
               std::runtime_error);
  EXPECT_EQ(printed([] { std::printf("next\n"); }), "next\n");
}

}  // namespace
