// What only POSIX has: a regular file whose first read fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "StartedFixture.h"

namespace {

// It must not pass for an empty one.
TEST_F(StartedTest, AConfigurationThatCannotBeReadFailsAsAMissingOneDoes) {
  ManRoot& manager = started();
  ASSERT_EQ(symlink("/proc/self/mem", (directory + "/mem.cfg").c_str()), 0);
  expectConfigurationRefused(manager, "mem.cfg", directory + "/mem.cfg: can't be read (Input/output error)");
}

}  // namespace
