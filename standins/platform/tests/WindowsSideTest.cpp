// What only the stand-in's Windows sources do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// Paths are UTF-8: a store in a folder named outside the ANSI code page loads, once.
TEST(FileAccessWindows, AStoreInAFolderNamedOutsideTheAnsiCodePageLoadsOnce) {
  const std::string folder = u8"proj\u00e9_\u0416";
  // Left by a run that failed half-way, it is taken as it is.
  std::filesystem::create_directory(std::filesystem::u8path(folder));
  const std::string path = folder + "/project.store";
  std::ofstream(std::filesystem::u8path(path)) << "element Demo.value INT = 7\n";
  DpStore store;
  EXPECT_TRUE(store.loadFileOnce(path.c_str()));
  EXPECT_FALSE(store.loadFileOnce(path.c_str())) << "the file's identity was known";
  EXPECT_NE(store.read("Demo.value"), nullptr);
  std::filesystem::remove_all(std::filesystem::u8path(folder));
}

}  // namespace
