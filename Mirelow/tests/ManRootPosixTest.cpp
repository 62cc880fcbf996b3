// What only POSIX has: a FIFO, a regular file whose first read fails, and file names
// with control bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "IntegerVar.hxx"
#include "ManLibrary.h"
#include "Platform.hxx"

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

// The plug-in's name from the command line is outside text: control bytes and bytes above
// 0x7E are escaped in the start's event, as the configuration path is.
TEST_F(StartedTest, ThePluginsNameIsEscapedInTheLog) {
  const std::string odd = directory + "/plug\x1B[31m\n\xC3\xA9";
  ASSERT_TRUE(std::filesystem::create_directory(odd));
  std::filesystem::copy_file(ManLibrary::fileName(PLUGIN), odd + "/libYundLogging" + ManLibrary::SUFFIX);
  writeConfig(CONFIG);
  Platform::writeAsOtherManager("Mir.State.st_CommandIn", IntegerVar(99));
  ManRoot& manager = makeRoot((odd + "/libYundLogging").c_str());
  ASSERT_FALSE(manager.bindingFailed());
  manager.run();
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log, ") The manager has been started with " + directory +
                                "/plug\\x1B[31m\\x0A\\xC3\\xA9/libYundLogging library\n"))
      << log;
  EXPECT_FALSE(contains(log, "\x1B")) << log;
}

}  // namespace
