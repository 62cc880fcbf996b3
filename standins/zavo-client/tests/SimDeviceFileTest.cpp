// The simulated-device file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "SimFile.h"
#include "kivData.h"

namespace {

// The virtual start time in ms handed to every parse; a property's first step falls due one period
// after it unless the file gives a first-step delay.
constexpr int64_t kStart = 1000000;

TEST(SimDeviceFile, ReadsPropertiesTagsOfEveryTypeAndTheirGenerators) {
  // The text covers each generator: a counter with a start and a step, a list that cycles through
  // its values, and constants with comma-separated arrays and the smallest Long.
  const std::string text =
      "# device file\n"
      "\n"
      "property PS1 Acquisition 100\n"
      "  tag current Double counter 1.5 0.25\n"
      "  tag on Boolean counter false 1\n"
      "  tag level Byte counter 127 1\n"
      "  tag state String list ON OFF\n"
      "  tag points Int[] constant 1,-2,3\n"
      "  tag names String[] constant a,b\n"
      "  tag big Long constant -9223372036854775808\n"
      "  tag f Float[] constant\t\n";
  // The whole text is refused because the last tag, a Float[] constant, has only a tab after its
  // generator and so no value.
  EXPECT_THROW(parseSimDevices(text, "devices", kStart), std::runtime_error);  // a constant needs its value

  // Cutting the text at the last "  tag f" leaves the seven good tags.
  SimModel model = parseSimDevices(text.substr(0, text.rfind("  tag f")), "devices", kStart);
  SimProperty* property = model.property("PS1", "Acquisition");
  ASSERT_NE(nullptr, property);
  // With a period of 100, the step is not due at 99 ms but is due at 100.
  EXPECT_FALSE(property->stepIfDue(kStart + 99));
  ASSERT_TRUE(property->stepIfDue(kStart + 100));

  std::unique_ptr<kivData> data(property->data());
  // The counter starts at 1.5 and steps by 0.25, so one step gives 1.75.
  EXPECT_DOUBLE_EQ(1.75, data->extractDouble("current"));
  EXPECT_TRUE(data->extractBoolean("on"));
  // A Byte at 127 plus a step of 1 wraps to -128.
  EXPECT_EQ(-128, data->extractByte("level"));  // wraps at its width
  // The list starts at ON, so one step moves it to OFF.
  EXPECT_STREQ("OFF", data->getString("state"));
  kivCount count = 0;
  const int32_t* points = data->getIntArray("points", count);
  ASSERT_EQ(3u, count);
  EXPECT_EQ(-2, points[1]);
  EXPECT_STREQ("b", data->getStringArray("names", count)[1]);
  EXPECT_EQ(INT64_MIN, data->extractLong("big"));
  EXPECT_EQ(kStart + 100, data->extractLong(SimProperty::STAMP_TAG));

  ASSERT_TRUE(property->stepIfDue(kStart + 200));
  std::unique_ptr<kivData> next(property->data());
  // The second step cycles the two-value list back to ON.
  EXPECT_STREQ("ON", next->getString("state"));
}

// A first step given after the period: the property steps first then, and a period apart on.
TEST(SimDeviceFile, FirstStepComesAfterItsOwnDelay) {
  // The fourth field is the first-step delay: 37 for "Late", and 100 for "Last", equal to its
  // period.
  SimModel model = parseSimDevices(
      "property D Late 100 37\ntag v Int counter 0 1\n"
      "property D Last 100 100\ntag v Int counter 0 1\n",
      "devices", kStart);
  SimProperty* late = model.property("D", "Late");
  SimProperty* last = model.property("D", "Last");
  ASSERT_NE(nullptr, late);
  ASSERT_NE(nullptr, last);
  EXPECT_FALSE(late->stepIfDue(kStart + 36));
  ASSERT_TRUE(late->stepIfDue(kStart + 37));
  EXPECT_EQ(kStart + 37, std::unique_ptr<kivData>(late->data())->extractLong(SimProperty::STAMP_TAG));
  // After the first step at 37, the next comes a full period later, at 137 and not at 136.
  EXPECT_FALSE(late->stepIfDue(kStart + 136));
  EXPECT_TRUE(late->stepIfDue(kStart + 137));
  EXPECT_FALSE(last->stepIfDue(kStart + 99));
  EXPECT_TRUE(last->stepIfDue(kStart + 100));
}

struct Fault {
  const char* text;
  const char* message;
};

TEST(SimDeviceFile, RefusesFaultsNamingTheLine) {
  // Each message starts with the file name and line number; periods must lie in 1 to 86400000, a
  // first step in 1 to the period, an Int above 2147483647 is refused, an empty element between
  // commas shows as an empty number, a counter needs both a start and a step, and 1e39 is beyond
  // the largest Float.
  const Fault table[] = {
      {"tag x Int constant 1\n", "f:1: tag before any property"},
      {"property D P 0\n", "f:1: bad period 0"},
      {"property D P 86400001\n", "f:1: bad period 86400001"},
      {"property D P\n", "f:1: property needs device, name and period"},
      {"property D P 10 5 1\n", "f:1: property needs device, name and period"},
      {"property D P 10 0\n", "f:1: bad first step 0"},
      {"property D P 10 11\n", "f:1: bad first step 11"},
      {"property D P 10 x\n", "f:1: bad first step x"},
      {"property D P 10\ntag x Word constant 1\n", "f:2: unknown value type Word"},
      {"property D P 10\ntag x Int constant 2147483648\n", "f:2: bad number 2147483648"},
      {"property D P 10\ntag x Short[] constant 1,,2\n", "f:2: bad number "},
      {"property D P 10\ntag x Boolean constant yes\n", "f:2: bad Boolean yes"},
      {"property D P 10\ntag x Double counter 1\n", "f:2: bad generator counter"},
      {"property D P 10\ntag x Double counter 1 1e16\n", "f:2: bad step 1e16"},
      {"property D P 10\ntag x Float constant 1e39\n", "f:2: bad number 1e39"},
      {"device D\n", "f:1: unknown line device"},
  };
  for (const Fault& row : table) {
    try {
      parseSimDevices(row.text, "f", kStart);
      ADD_FAILURE() << row.text;
    } catch (const std::runtime_error& ex) {
      EXPECT_EQ(row.message, std::string(ex.what())) << row.text;
    }
  }
  // A comment of kSimFileMaxLine characters plus its '#' is one over the limit, and it is refused
  // even though it is a comment.
  EXPECT_THROW(parseSimDevices("#" + std::string(kSimFileMaxLine, 'x') + "\n", "f", kStart), std::runtime_error);
  EXPECT_THROW(readSimDevices((::testing::TempDir() + "zavo_client_no_such_file").c_str(), kStart), std::runtime_error);
  // Not an empty file: no regular file at all (a FIFO would block a blocking open).
  const std::string folder = ::testing::TempDir();
  try {
    // The temporary directory exists but is a folder, so opening it must fail with its own
    // message.
    readSimDevices(folder.c_str(), kStart);
    ADD_FAILURE() << "a folder taken";
  } catch (const std::runtime_error& ex) {
    EXPECT_EQ(folder + ": not a regular file", std::string(ex.what()));
  }
}

// A large installation's file: a million lines as long as a device line, the last one too
// long, refused with its file and line number.
TEST(SimDeviceFile, TakesAMillionLinesAndNamesTheLineOfAFault) {
  // Named after the process: copies of the suite run side by side, and the file takes a while to write.
  const std::string path = ::testing::TempDir() + "million" + std::to_string(getpid()) + ".devices";
  {
    std::ofstream file(path);
    const std::string comment = "# tag v Int counter 0 1 D123456\n";
    for (int line = 1; line < 1000000; ++line) file << comment;
    file << std::string(kSimFileMaxLine + 1, 'x') << "\n";
  }
  try {
    readSimDevices(path.c_str(), kStart);
    ADD_FAILURE() << "an over-long line taken";
  } catch (const std::runtime_error& ex) {
    EXPECT_EQ(path + ":1000000: line too long", std::string(ex.what()));
  }
  // The file is deleted only after the check, whatever its result.
  std::remove(path.c_str());
}

}  // namespace
