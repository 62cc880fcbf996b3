#include "ServerFile.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ServerFile, GivesThePortOfTheLineListener) {
  EXPECT_EQ(parseServerPort("# the listener\n\nport = 14850\n", "f"), std::optional<uint16_t>(14850));
  EXPECT_EQ(parseServerPort("port=0\r\n", "f"), std::optional<uint16_t>(0));
  EXPECT_EQ(parseServerPort("# nothing\n", "f"), std::nullopt);
}

TEST(ServerFile, RefusesWhatItDoesNotKnow) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"port = 65536\n", "f:1: port is 0 ... 65535, not 65536"},
      {"port = -1\n", "f:1: port is 0 ... 65535, not -1"},
      {"port =\n", "f:1: port is 0 ... 65535, not "},
      {"\nport = 1 2\n", "f:2: port is 0 ... 65535, not 1 2"},
      {"host = x\n", "f:1: unknown key host"},
      {"port\n", "f:1: no '=' in port"},
  };
  for (const auto& c : cases) {
    try {
      parseServerPort(c.text, "f");
      ADD_FAILURE() << "taken: " << c.text;
    } catch (const std::runtime_error& ex) {
      EXPECT_STREQ(ex.what(), c.error) << c.text;
    }
  }
  EXPECT_THROW(readServerPort("/"), std::runtime_error);
  EXPECT_THROW(readServerPort("/nonexistent/zavo-server.cfg"), std::runtime_error);
}

}  // namespace
