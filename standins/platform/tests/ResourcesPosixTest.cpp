// What only POSIX has: a FIFO in the project directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "ProjectFixture.hxx"

namespace {

// A blocking open would wait for a writer for ever.
TEST_F(Project, ReportsAStoreThatIsAFifo) {
  write("config/config", "[general]\nstoreFile = plant.store\n");
  ASSERT_EQ(mkfifo((dir + "/plant.store").c_str(), 0600), 0);
  const std::string reported = begin(dir);
  EXPECT_NE(reported.find("Resources: cannot open the project: datapoint store: " + dir +
                          "/plant.store: not a regular file"),
            std::string::npos)
      << reported;
  EXPECT_FALSE(known("Plant.level"));
}

TEST_F(Project, RefusesAConfigurationFileThatIsAFifo) {
  const std::string config = dir + "/config/config";
  ASSERT_EQ(mkfifo(config.c_str(), 0600), 0);
  EXPECT_EQ(begin(dir), "Resources: cannot read the configuration file " + config + ": not a regular file\n");
}

}  // namespace
