/*
 * Tests the plug-in through the script runtime. Each case sets a zone with ScopedTimeZone, calls a
 * function by name with reference variables, and checks the returned integer, the written fields
 * and the thread's errors. Times at the spring and autumn changes of CET/CEST and at the ends of
 * the 32-bit range drive the hour tests. Several cases plant an older error first to show that
 * every call clears it. Further tests check the function table, the result for unknown function
 * numbers and the chaining in front of another handler.
 */
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ChronelFixture.h"
#include "ConstantHdl.hxx"

namespace {

constexpr int32_t kSpringChange = 1616893200;  // 2021-03-28 01:00 UTC, 02:00 CET becomes 03:00 CEST
constexpr int32_t kAutumnChange = 1635642000;  // 2021-10-31 01:00 UTC, 03:00 CEST becomes 02:00 CET
constexpr int32_t kHour = 3600;
constexpr int32_t kFirstTime = std::numeric_limits<int32_t>::min();  // 1901-12-13 20:45:52 UTC
constexpr int32_t kLastTime = std::numeric_limits<int32_t>::max();   // 2038-01-19 03:14:07 UTC

struct Fields {
  int32_t year, mon, day, wday, hour, min, sec;
  bool operator==(const Fields& o) const {
    return year == o.year && mon == o.mon && day == o.day && wday == o.wday && hour == o.hour &&
           min == o.min && sec == o.sec;
  }
};

std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << f.year << "-" << f.mon << "-" << f.day << " wday " << f.wday << " " << f.hour << ":" << f.min
            << ":" << f.sec;
}

// The seven reference arguments of the parse functions.
struct FieldVars {
  // -99 is a value no field can take, so a field that is never written stays visible.
  IntegerVar year{-99}, mon{-99}, day{-99}, wday{-99}, hour{-99}, min{-99}, sec{-99};
  Fields values() const {
    return {year.getValue(), mon.getValue(), day.getValue(), wday.getValue(),
            hour.getValue(), min.getValue(), sec.getValue()};
  }
};

// An error left by an earlier call, which every call must clear first.
void appendOlderError(CtrlThread& thread) {
  thread.appendLastError(ErrClass(1, 2, 3, "Older", "call", "stale"));
}

// Exactly one error means that the planted older error was cleared and the argument error was
// appended just once.
void expectOnlyTheArgumentError(const CtrlThread& thread) {
  ASSERT_EQ(thread.getLastErrors().size(), 1u);
  const ErrClass& error = thread.getLastErrors()[0];
  EXPECT_EQ(error.getPriority(), 2);
  EXPECT_EQ(error.getErrorType(), 1);
  EXPECT_EQ(error.getErrorId(), 75);
  EXPECT_STREQ(error.getNote1().c_str(), "CtrlArghiveHdl");
  EXPECT_STREQ(error.getNote2().c_str(), "execute");
  EXPECT_STREQ(error.getNote3().c_str(), "missing or wrong argument archVersion");
}

struct ParseCase {
  const char* what;
  const char* function;
  int32_t time;
  Fields expected;
};

TEST_F(ChronelTest, ParseSplitsTheTimeIntoCalendarFields) {
  ScopedTimeZone zone(kCentralEurope);
  // The local cases add the zone's offset: the local epoch reads hour 1 (UTC+1), and midsummer at
  // 12:00 UTC reads 14 (UTC+2).
  const ParseCase cases[] = {
      {"epoch", "chronel_parseUtcTime", 0, {1970, 1, 1, 4, 0, 0, 0}},
      {"last second of a Sunday", "chronel_parseUtcTime", 1609718399, {2021, 1, 3, 7, 23, 59, 59}},
      {"a Monday", "chronel_parseUtcTime", 1609763696, {2021, 1, 4, 1, 12, 34, 56}},
      {"before the epoch", "chronel_parseUtcTime", -1, {1969, 12, 31, 3, 23, 59, 59}},
      {"last 32-bit second", "chronel_parseUtcTime", kLastTime, {2038, 1, 19, 2, 3, 14, 7}},
      {"first 32-bit second", "chronel_parseUtcTime", kFirstTime, {1901, 12, 13, 5, 20, 45, 52}},
      {"local summer time", "chronel_parseLocalTime", 1625140800, {2021, 7, 1, 4, 14, 0, 0}},
      {"local new year", "chronel_parseLocalTime", 1640993400, {2022, 1, 1, 6, 0, 30, 0}},
      {"local epoch", "chronel_parseLocalTime", 0, {1970, 1, 1, 4, 1, 0, 0}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    FieldVars f;
    LongVar time(c.time);
    appendOlderError(thread_);
    // A successful parse returns the time it was given.
    EXPECT_EQ(call(c.function, {&time, &f.year, &f.mon, &f.day, &f.wday, &f.hour, &f.min, &f.sec}), c.time);
    EXPECT_EQ(f.values(), c.expected);
    EXPECT_TRUE(thread_.getLastErrors().empty());
  }
}

// Argument kinds: L a long holding the case's time, I an int, N an argument without a variable.
struct ArgumentCase {
  const char* what;
  const char* function;
  const char* kinds;  // null: the call has no argument list
};

TEST_F(ChronelTest, WrongArgumentsGiveMinusOneAndTheArgumentErrorAndWriteNothing) {
  ScopedTimeZone zone(kCentralEurope);
  // "IIIIIIII" fails at the first argument. "LIIIIII" lacks the seventh field, so the last lookup
  // finds no expression. "LIIILIII" has a long where an int is expected, and N evaluates to no
  // variable. A null kinds passes no list at all, while "" passes an empty one.
  const ArgumentCase cases[] = {
      {"an int for the long", "chronel_parseUtcTime", "IIIIIIII"},
      {"seven arguments", "chronel_parseLocalTime", "LIIIIII"},
      {"a long at position 5", "chronel_parseUtcTime", "LIIILIII"},
      {"an argument without a variable", "chronel_parseLocalTime", "LIINIIII"},
      {"no argument list", "chronel_parseUtcTime", nullptr},
      {"no argument list", "chronel_isSummerHour", nullptr},
      {"an empty argument list", "chronel_isWinterHour", ""},
      {"an int for the time", "chronel_isLastSummerHour", "I"},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(std::string(c.function) + ": " + c.what);
    std::vector<std::unique_ptr<Variable>> vars;
    ExprList args;
    // vars owns every created variable so that each can be checked afterwards; an N entry has
    // none.
    for (const char* kind = c.kinds; kind != nullptr && *kind != '\0'; ++kind) {
      if (*kind == 'N') {
        args.append(VarExpr::ref(nullptr));
        continue;
      }
      if (*kind == 'L') {
        vars.push_back(std::make_unique<LongVar>(kAutumnChange));
      } else {
        vars.push_back(std::make_unique<IntegerVar>(-99));
      }
      args.append(VarExpr::ref(vars.back().get()));
    }
    appendOlderError(thread_);

    EXPECT_EQ(resultOf(runtime_.call(c.function, c.kinds != nullptr ? &args : nullptr, thread_)), -1);
    expectOnlyTheArgumentError(thread_);
    // Each variable still holding its starting value shows that the failing call wrote nothing.
    for (const auto& var : vars) {
      if (var->isA() == LONG_VAR) {
        EXPECT_EQ(static_cast<LongVar&>(*var).getValue(), kAutumnChange);
      } else {
        EXPECT_EQ(static_cast<IntegerVar&>(*var).getValue(), -99);
      }
    }
  }
}

struct HourCase {
  const char* what;
  int32_t time;
  int32_t summer, winter, lastSummer, firstWinter;
};

TEST_F(ChronelTest, SummerAndWinterHoursAroundTheChangesOfAYear) {
  ScopedTimeZone zone(kCentralEurope);
  // Only the hour just before the autumn change is a last summer hour, and only the hour just
  // after it is a first winter hour; the spring change yields neither.
  const HourCase cases[] = {
      {"midwinter", 1609632000, 0, 1, 0, 0},
      {"last second before spring", kSpringChange - 1, 0, 1, 0, 0},
      {"first second of summer time", kSpringChange, 1, 0, 0, 0},
      {"midsummer", 1625140800, 1, 0, 0, 0},
      {"second before the last summer hour", kAutumnChange - kHour - 1, 1, 0, 0, 0},
      {"start of the last summer hour", kAutumnChange - kHour, 1, 0, 1, 0},
      {"end of the last summer hour", kAutumnChange - 1, 1, 0, 1, 0},
      {"start of the first winter hour", kAutumnChange, 0, 1, 0, 1},
      {"end of the first winter hour", kAutumnChange + kHour - 1, 0, 1, 0, 1},
      {"after the first winter hour", kAutumnChange + kHour, 0, 1, 0, 0},
  };
  for (const HourCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(callWithTime("chronel_isSummerHour", c.time), c.summer);
    EXPECT_EQ(callWithTime("chronel_isWinterHour", c.time), c.winter);
    EXPECT_EQ(callWithTime("chronel_isLastSummerHour", c.time), c.lastSummer);
    EXPECT_EQ(callWithTime("chronel_isFirstWinterHour", c.time), c.firstWinter);
    EXPECT_TRUE(thread_.getLastErrors().empty());
  }
}

TEST_F(ChronelTest, OnlyTheHoursNextToTheAutumnChangeAreLastOrFirst) {
  ScopedTimeZone zone(kCentralEurope);
  // Steps of 300 seconds over six hours on either side of each change.
  for (int32_t time = kSpringChange - 6 * kHour; time < kSpringChange + 6 * kHour; time += 300) {
    SCOPED_TRACE(time);
    EXPECT_EQ(callWithTime("chronel_isSummerHour", time), time >= kSpringChange ? 1 : 0);
    EXPECT_EQ(callWithTime("chronel_isWinterHour", time), time >= kSpringChange ? 0 : 1);
    EXPECT_EQ(callWithTime("chronel_isLastSummerHour", time), 0);
    EXPECT_EQ(callWithTime("chronel_isFirstWinterHour", time), 0);
  }
  for (int32_t time = kAutumnChange - 6 * kHour; time < kAutumnChange + 6 * kHour; time += 300) {
    SCOPED_TRACE(time);
    const bool summer = time < kAutumnChange;
    EXPECT_EQ(callWithTime("chronel_isSummerHour", time), summer ? 1 : 0);
    EXPECT_EQ(callWithTime("chronel_isWinterHour", time), summer ? 0 : 1);
    // The bool is compared with the 1 or 0 result.
    EXPECT_EQ(callWithTime("chronel_isLastSummerHour", time), summer && time >= kAutumnChange - kHour);
    EXPECT_EQ(callWithTime("chronel_isFirstWinterHour", time), !summer && time < kAutumnChange + kHour);
  }
}

// The hour after the last time and the hour before the first one lie outside 32
// bits: wrapped around, they would fall into the summer time of the other end.
TEST_F(ChronelTest, HoursNextToTheEndsOfTheTimeRange) {
  // Summer time from late October to 19 January 04:00 UTC, just after the last time.
  ScopedTimeZone zone("XST0XDT-1,J300/0,J19/5");
  struct Case {
    const char* function;
    int32_t time;
    int32_t result;
  };
  // kLastTime plus an hour is reached only in 64 bits, where it is winter, so kLastTime counts as
  // a last summer hour. At kFirstTime, neither neighbour test gives 1.
  const Case cases[] = {
      {"chronel_isSummerHour", kLastTime, 1},       {"chronel_isLastSummerHour", kLastTime, 1},
      {"chronel_isFirstWinterHour", kLastTime, 0},  {"chronel_isLastSummerHour", kFirstTime, 0},
      {"chronel_isFirstWinterHour", kFirstTime, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " of " + std::to_string(c.time));
    EXPECT_EQ(callWithTime(c.function, c.time), c.result);
    EXPECT_TRUE(thread_.getLastErrors().empty());
  }
}

TEST_F(ChronelTest, ZoneWithoutSummerTimeHasOnlyWinterHours) {
  // A zone with no summer rule gives tm_isdst 0 everywhere, so every time is winter and no hour is
  // last or first.
  ScopedTimeZone zone("UTC0");
  for (int32_t time : {0, kSpringChange, kAutumnChange - 1, kAutumnChange}) {
    SCOPED_TRACE(time);
    EXPECT_EQ(callWithTime("chronel_isSummerHour", time), 0);
    EXPECT_EQ(callWithTime("chronel_isWinterHour", time), 1);
    EXPECT_EQ(callWithTime("chronel_isLastSummerHour", time), 0);
    EXPECT_EQ(callWithTime("chronel_isFirstWinterHour", time), 0);
  }
}

TEST_F(ChronelTest, UnknownFunctionNumberReturnsThePreviousResult) {
  ScopedTimeZone zone(kCentralEurope);
  LongVar time(1625140800);
  ExprList args;
  args.append(VarExpr::ref(&time));
  ExecuteParamRec param;
  param.funcNum = 2;  // chronel_isSummerHour
  param.args = &args;
  param.thread = &thread_;
  // Calling execute directly skips the lookup by name, so numbers outside the table reach its
  // default case.
  const Variable* previous = runtime_.head()->execute(param);
  ASSERT_EQ(resultOf(previous), 1);

  // 6 is one past the last function; -1 lies below the first.
  for (int funcNum : {6, 100, -1}) {
    SCOPED_TRACE(funcNum);
    param.funcNum = funcNum;
    appendOlderError(thread_);
    // The same pointer and value come back: the thread's stored result is left untouched.
    EXPECT_EQ(runtime_.head()->execute(param), previous);
    EXPECT_EQ(resultOf(previous), 1);
    EXPECT_TRUE(thread_.getLastErrors().empty());
  }
}

struct FunctionCase {
  const char* name;
  const char* paramList;
};

TEST_F(ChronelTest, DeclaresItsSixFunctionsAndVersion) {
  // A literal of its own, so any change to the handler's declared text makes this test fail.
  const char* parseParams =
      "(long utc, int &year, int &mon, int &day, int &wday, int &hour, int &min, int &sec)";
  const FunctionCase expected[] = {
      {"chronel_parseUtcTime", parseParams},        {"chronel_parseLocalTime", parseParams},
      {"chronel_isSummerHour", "(long &time)"},     {"chronel_isWinterHour", "(long &time)"},
      {"chronel_isLastSummerHour", "(long &time)"}, {"chronel_isFirstWinterHour", "(long &time)"},
  };
  const BaseExternHdl* hdl = runtime_.head();
  ASSERT_EQ(hdl->getFuncCount(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    const FunctionListRec& fn = hdl->getFnList()[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(fn.retType, INTEGER_VAR);
    EXPECT_STREQ(fn.name, expected[i].name);
    EXPECT_STREQ(fn.paramList, expected[i].paramList);
    EXPECT_TRUE(fn.threadCallPossible);
  }
  EXPECT_EQ(runtime_.versionOf(0), "308000.320");
}

// The runtime is built with a ConstantHdl as the next handler. Loading the plug-in places it in
// front, and calls by name still reach both handlers.
TEST(ChronelChainTest, HandlerIsChainedInFrontOfTheNextOne) {
  auto builtIns = std::make_unique<ConstantHdl>("builtin_answer", 42);
  ConstantHdl* builtIn = builtIns.get();
  CtrlExternRuntime runtime(std::move(builtIns));
  BaseExternHdl& chronel = runtime.load(CHRONEL_LIBRARY);
  EXPECT_EQ(chronel.getNext(), builtIn);

  CtrlThread thread;
  EXPECT_EQ(runtime.call("builtin_answer", nullptr, thread), &builtIn->result());
  LongVar time(0);
  ExprList args;
  args.append(VarExpr::ref(&time));
  const Variable* result = runtime.call("chronel_isWinterHour", &args, thread);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->isA(), INTEGER_VAR);
}

}  // namespace
