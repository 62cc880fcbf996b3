#include "MemLeak.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

const std::string RULE(56, '-');

std::string printed(const std::function<void()>& write) {
  ::testing::internal::CaptureStdout();
  write();
  return ::testing::internal::GetCapturedStdout();
}

// This process does not link the counting library. The line is said once per process, so the
// starts run in a process of their own (this program started afresh), where the line must come
// exactly once whatever ran before; the process writes what it printed to its error output.
TEST(MemLeak, StartSaysOnceThatCountingIsNotAvailable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string said = printed([] {
          start_memhook(true);
          start_memhook(false);
          stop_memhook();
        });
        std::fputs(said.c_str(), stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^Memory leakage statistics: allocation counting is not available in this process\n$");
}

TEST(MemLeak, BlockTextWithAndWithoutHead) {
  const std::string head939(939, 'h');
  const struct {
    const char* name;
    std::string head;
    bool null;
    std::string title;
  } cases[] = {
      {"no head", "", true, "Memory leakage statistics"},
      {"head", "after start", false, "Memory leakage statistics: after start"},
      {"longest head that fits", head939, false, "Memory leakage statistics: " + head939},
      {"longer head is cut", std::string(2000, 'h'), false, "Memory leakage statistics: " + head939},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string block = printed([&] { diag_memhook(c.null ? nullptr : c.head.c_str()); });
    EXPECT_EQ(block.find(c.title + "\n" + RULE +
                         "\n"
                         "Allocations: 0, Releases: 0;  Reallocations: 0\n"
                         "-----------------------------\n"
                         "Allocations/Releases balance: 0\n"
                         "Memory total usage:           "),
              0u)
        << block;
    EXPECT_EQ(block.substr(block.size() - 2), "\n\n");
  }
}

}  // namespace
