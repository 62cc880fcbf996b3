// What only POSIX has: a FIFO, and a regular file whose first read fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// It must not hold the command.
TEST_F(StartedTest, AConfigurationThatIsAFifoFailsAsAMissingOneDoes) {
  ManRoot& manager = started();
  ASSERT_EQ(mkfifo((directory + "/fifo.cfg").c_str(), 0600), 0);
  // Should the FIFO hold the reading, the alarm ends the test program.
  alarm(10);
  expectConfigurationRefused(manager, "fifo.cfg", directory + "/fifo.cfg: is not a regular file");
  alarm(0);
}

}  // namespace
