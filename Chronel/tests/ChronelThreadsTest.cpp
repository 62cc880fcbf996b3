/*
 * Calls the parse function from several threads at once on the fixture's single loaded handler.
 * Each thread uses its own CtrlThread and variables and adds every wrong answer or exception to a
 * shared atomic counter, which is checked after all threads are joined.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "ChronelFixture.h"

namespace {

class ChronelThreads : public ChronelTest {};

// Script threads call at the same time: each must see its own result and fields.
TEST_F(ChronelThreads, CallsAtTheSameTimeKeepTheirOwnResults) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 200;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        CtrlThread thread;
        for (int i = 0; i < kCalls; ++i) {
          // Day t + 1 of 1970 at second i, a different answer per thread.
          const int32_t utc = (t + 1) * 86400 + i;
          LongVar time(utc);
          IntegerVar year(0), mon(0), day(0), wday(0), hour(0), min(0), sec(0);
          ExprList args;
          for (Variable* var :
               std::initializer_list<Variable*>{&time, &year, &mon, &day, &wday, &hour, &min, &sec}) {
            args.append(VarExpr::ref(var));
          }
          const Variable* result = runtime_.call("chronel_parseUtcTime", &args, thread);
          // The result is the calling thread's own and is read before that thread's next call.
          const int32_t value = static_cast<const IntegerVar*>(result)->getValue();
          if (value != utc || day.getValue() != t + 2 || min.getValue() != i / 60 ||
              sec.getValue() != i % 60 || !thread.getLastErrors().empty()) {
            ++wrong;
          }
        }
      } catch (...) {
        ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
