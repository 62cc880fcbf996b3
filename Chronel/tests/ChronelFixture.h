#pragma once
// Loads the plug-in as the script runtime does and calls its functions with
// prepared script variables.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>

#include "CtrlExternRuntime.hxx"
#include "CtrlThread.hxx"
#include "ErrClass.hxx"
#include "IntegerVar.hxx"
#include "LongVar.hxx"
#include "VarExpr.hxx"

// Sets the process's time zone for one test and restores it after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    if (hadZone_) oldZone_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadZone_) {
      setenv("TZ", oldZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

// A zone with summer time: CET/CEST, changes on the last Sundays of March and October.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

class ChronelTest : public ::testing::Test {
 protected:
  ChronelTest() { runtime_.load(CHRONEL_LIBRARY); }

  // Calls with the variables as reference arguments.
  int32_t call(const char* name, std::initializer_list<Variable*> vars) {
    ExprList args;
    for (Variable* var : vars) args.append(VarExpr::ref(var));
    return resultOf(runtime_.call(name, &args, thread_));
  }

  int32_t callWithTime(const char* name, int32_t time) {
    LongVar var(time);
    return call(name, {&var});
  }

  static int32_t resultOf(const Variable* result) {
    EXPECT_NE(result, nullptr);
    if (result == nullptr) return INT32_MIN;
    EXPECT_EQ(result->isA(), INTEGER_VAR);
    return static_cast<const IntegerVar*>(result)->getValue();
  }

  CtrlExternRuntime runtime_;
  CtrlThread thread_;
};
