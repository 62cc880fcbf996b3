#ifndef COMMON_TESTS_SUPPORT_MANLOGFIXTURE_H
#define COMMON_TESTS_SUPPORT_MANLOGFIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "ManTestHooks.h"
#include "Printed.h"

// Log output under a fixed clock and time zone: the toolkit's clock stands on
// the virtual clock at 2012-02-22 21:23:28.045 Central European Time, the mask
// is 0 and the lock count starts at 0.
class ManLogFixture : public ::testing::Test {
 public:
  static constexpr int64_t START_MS = 1329942208045;
  static constexpr const char* START_TEXT = "2012.02.22 21:23:28.045";

 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    ManTestHooks::useVirtualClock(START_MS);
    ManTestHooks::setMask(0);
    ManTestHooks::resetCounts();
  }

  void TearDown() override {
    ManTestHooks::useSystemClock();
    ManTestHooks::setMask(0);
    if (savedZone_) {
      setenv("TZ", savedZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> savedZone_;
};

#endif
