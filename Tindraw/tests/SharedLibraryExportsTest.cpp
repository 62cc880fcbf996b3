/*
 * Runs nm on the built library, collects the name of each defined dynamic symbol, and requires
 * that set to equal the six vorla functions exactly. Any extra or missing export fails the
 * comparison.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

const std::set<std::string> kExports = {"vorla_init",
                                        "vorla_init_faultstate",
                                        "vorla_push",
                                        "vorla_push_active_list",
                                        "vorla_gettimeofday_or_zero",
                                        "vorla_getlasterror"};

TEST(SharedLibrary, ExportsOnlyTheSixFunctionsUndecorated) {
  const std::string command = "nm -D --defined-only " + std::string(TINDRAW_LIBRARY) + " 2>&1";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  ASSERT_TRUE(pipe);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    char type = 0;
    char name[256] = {};
    // A name is kept only when both the type letter and the name parse after the skipped address
    // field.
    if (std::sscanf(line, "%*s %c %255s", &type, name) == 2) exported.insert(name);
  }
  EXPECT_EQ(exported, kExports);
}

}  // namespace
