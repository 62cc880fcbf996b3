#ifndef HARNWICK_TESTS_SERVICEFIXTURE_H
#define HARNWICK_TESTS_SERVICEFIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "DrvHooks.h"
#include "ErrHdl.hxx"
#include "ManClock.h"
#include "Printed.h"
#include "ScopedTimeZone.hxx"
#include "ZavoSim.h"
#include "qelDrvRsrce.h"

// Time in UTC from 2012-02-22 21:23:28.045 on a clock the test steps, fresh
// client library and error record, the driver's flags as at start.
class ServiceFixture : public ::testing::Test {
 public:
  static constexpr int64_t START_MS = 1329945808045;
  static int64_t now;
  static int64_t clock() { return now; }

 protected:
  void SetUp() override {
    now = START_MS;
    ManClock::bind(&clock);
    ZavoSim::reset();
    ErrHdl::reset();
    s_Exit = false;
    s_Init = true;
  }

  void TearDown() override {
    theRsrc.setArgs("-m 0");
    s_Exit = false;
    s_Init = true;
    ZavoSim::reset();
    ErrHdl::reset();
    ManClock::bind(nullptr);
  }

 private:
  ScopedTimeZone zone_{"UTC0"};
};

inline int64_t ServiceFixture::now = 0;

#endif
