/*
 * Tests parseServerPort and readServerPort on configuration text: comments and blank lines are
 * skipped, only a "port" key is known, and its value must be decimal digits within 0 to 65535.
 * Notes for a repeated port are passed to a callback, and every refusal is a std::runtime_error
 * whose message starts with the file name and line number.
 */
#include "ServerFile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The port of `text`, with the notes heard.
std::optional<uint16_t> portOf(const std::string& text, std::vector<std::string>& notes) {
  // Passes "f" as the file name, so every note and error below starts with "f:" and the line
  // number.
  return parseServerPort(text, "f", [&notes](const std::string& note) { notes.push_back(note); });
}

TEST(ServerFile, GivesThePortOfTheLineListener) {
  const struct {
    const char* text;
    std::optional<uint16_t> port;
    std::vector<std::string> notes;
  } cases[] = {
      {"# the listener\n\nport = 14850\n", 14850, {}},
      {"port=0\r\n", 0, {}},
      {"port = 65535", 65535, {}},
      {"port = 00080\n", 80, {}},
      {"# nothing\n", std::nullopt, {}},
      // The last one holds, as before, and each one again is told.
      {"port = 14850\n# moved\nport = 14851\nport = 14852\n",
       14852,
       {"f:3: port given again (before on line 1), the last one holds",
        "f:4: port given again (before on line 3), the last one holds"}},
  };
  // The parsed port and the notes are both compared, so a missing or extra note fails the case
  // just like a wrong port.
  for (const auto& c : cases) {
    std::vector<std::string> notes;
    EXPECT_EQ(portOf(c.text, notes), c.port) << c.text;
    EXPECT_EQ(notes, c.notes) << c.text;
  }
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
      // Digits only: no sign, no other base, nothing after them.
      {"port = +80\n", "f:1: port is 0 ... 65535, not +80"},
      {"port = -0\n", "f:1: port is 0 ... 65535, not -0"},
      {"port = 0x50\n", "f:1: port is 0 ... 65535, not 0x50"},
      {"port = 80s\n", "f:1: port is 0 ... 65535, not 80s"},
      {"port = 8.0\n", "f:1: port is 0 ... 65535, not 8.0"},
      {"port = 18446744073709551696\n", "f:1: port is 0 ... 65535, not 18446744073709551696"},
      {"port = 14850\nport = x\n", "f:2: port is 0 ... 65535, not x"},
      {"host = x\n", "f:1: unknown key host"},
      {"port\n", "f:1: no '=' in port"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> notes;
    try {
      portOf(c.text, notes);
      ADD_FAILURE() << "taken: " << c.text;
    } catch (const std::runtime_error& ex) {
      EXPECT_STREQ(ex.what(), c.error) << c.text;
    }
  }
  // Reading fails with a runtime_error for a directory as well as for a path that does not exist.
  const auto none = [](const std::string&) {};
  EXPECT_THROW(readServerPort("/", none), std::runtime_error);
  EXPECT_THROW(readServerPort("/nonexistent/zavo-server.cfg", none), std::runtime_error);
  try {
    // A control character in the path, here escape, shows up in the message as its \x1B escape,
    // not as the raw byte.
    readServerPort("/nonexistent/\x1b[2J.cfg", none);
    ADD_FAILURE() << "taken";
  } catch (const std::runtime_error& ex) {
    EXPECT_STREQ(ex.what(), "/nonexistent/\\x1B[2J.cfg: No such file or directory");
  }
}

}  // namespace
