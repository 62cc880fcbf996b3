// What only the stand-in's Windows sources do.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "DpStore.hxx"

namespace {

// A device opens as a file does; read, NUL would pass for an empty store.
TEST(RegularFileWindows, ADeviceIsNoStore) {
  DpStore store;
  try {
    store.loadFile("NUL");
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "NUL: not a regular file");
  }
}

}  // namespace
