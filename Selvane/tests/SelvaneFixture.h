/*
 * Gives each test a fixed time zone, freshly reset Platform and ZavoServerControls, a virtual
 * platform clock starting at START_MS that the manager's ManClock reads, and the manager's
 * datapoint name and number as globals. TearDown undoes each of these and puts the caller's TZ
 * back. Derived fixtures call this SetUp first. They then load settingsStore(), edited where
 * needed, through loadStore before they build a ManRoot.
 */
#ifndef SELVANE_TESTS_SELVANEFIXTURE_H
#define SELVANE_TESTS_SELVANEFIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "ManClock.h"
#include "ManRsrc.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "Printed.h"
#include "ZavoServerControls.h"
#include "zavolibs.h"

// Both stand-ins fresh, virtual time from 2012-02-22 21:23:28.045 CET, the
// manager's datapoint "Selvane1" with every setting.
class SelvaneFixture : public ::testing::Test {
 public:
  // Tests compare whole printed log lines stamped from this start, so the stamps stay stable only
  // because SetUp also fixes TZ.
  static constexpr int64_t START_MS = 1329942208045;

  // Every settings element with the values the tests start from.
  static std::string settingsStore() {
    // Tests edit this text by finding the quoted config path or a "Settings.<name> " prefix, so
    // each element must stay on its own newline-ended line in the form "element <path> <TYPE> =
    // <value>".
    return "element Selvane1.Settings.man_ConfigPath TEXT = \"/config/selvane.cfg\"\n"
           "element Selvane1.Settings.man_NumPeriod INT = 1000\n"
           "element Selvane1.Settings.man_LockDataPeriod INT = 50\n"
           "element Selvane1.Settings.man_MaxAsyncUpdates INT = 100\n"
           "element Selvane1.Settings.zavo_Names TEXT = \"names\"\n"
           "element Selvane1.Settings.zavo_Server TEXT = \"server1\"\n"
           "element Selvane1.Settings.zavo_DataTagName TEXT = \"value\"\n"
           "element Selvane1.Settings.zavo_TimeTagName TEXT = \"stamp\"\n"
           "element Selvane1.Settings.log_ShowStatistics TEXT = \"10000\"\n"
           "element Selvane1.Settings.log_InTimePeriod INT = 10\n"
           "element Selvane1.Settings.zavo_Policy TEXT = \"rbac\"\n"
           "element Selvane1.Settings.zavo_Class TEXT = \"class1\"\n"
           "element Selvane1.Settings.man_Num INT = 0\n";
  }

 protected:
  void SetUp() override {
    // The current TZ is remembered so TearDown can restore it; a TZ that was unset is unset again
    // rather than set to an empty string.
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // tzset makes the C library re-read TZ now, so local times printed by the manager follow the
    // zone set here on any host.
    tzset();
    Platform::reset();
    ZavoServerControls::reset();
    PlatformClock::useVirtual(START_MS);
    // The manager's clock reads the virtual platform time, so PlatformClock::advance in a test
    // moves the manager's time as well.
    ManClock::bind(&PlatformClock::nowMs);
    g_rootManDpe = "Selvane1";
    // This number is what the alive counter writes; SettingsTest expects 3 in
    // Selvane1.Settings.man_Num after a write.
    g_rootManNum = 3;
  }

  void TearDown() override {
    Platform::reset();
    ZavoServerControls::reset();
    ManClock::bind(nullptr);
    PlatformClock::useSystem();
    g_rootManDpe = "";
    g_rootManNum = 0;
    if (savedZone_) {
      setenv("TZ", savedZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  static void loadStore(const std::string& text) { Platform::store().loadText(text, "test"); }

 private:
  // Empty when TZ was unset at SetUp.
  std::optional<std::string> savedZone_;
};

#endif
