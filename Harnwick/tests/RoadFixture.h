#ifndef HARNWICK_TESTS_ROADFIXTURE_H
#define HARNWICK_TESTS_ROADFIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DriverPlatform.hxx"
#include "DrvHooks.h"
#include "ErrHdl.hxx"
#include "ManClock.h"
#include "NoRequest.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "Printed.h"
#include "ScopedTimeZone.hxx"
#include "TurnDriver.h"
#include "ZavoSim.h"
#include "dpeIntern.h"
#include "kivData.h"
#include "kivReplyHandler.h"
#include "qelConn.h"
#include "qelDev.h"
#include "qelDrvManager.h"
#include "qelDrvRsrce.h"
#include "qelHWMapper.h"
#include "qelHWService.h"
#include "qelSubscriber.h"

// A fresh platform, library and driver state on virtual time in UTC; the
// driver runs turn by turn in the test's thread.
class RoadFixture : public ::testing::Test {
 protected:
  static constexpr int64_t START_MS = 1329945808045;

  void SetUp() override {
    DriverPlatform::reset();
    ZavoSim::reset();
    ErrHdl::reset();
    PlatformClock::useVirtual(START_MS);
    ManClock::bind(&PlatformClock::nowMs);
    Manager::setExitHandler([](int) {});
    theRsrc.m_cfgDefaultTCM = "default";
    theRsrc.m_cfgOnChange = true;
    theRsrc.setArgs("-m 0");
    s_Exit = false;
    s_Init = true;
    wp_WatchdogLast = 0;
  }

  void TearDown() override {
    // The library's thread first: it calls into the connections.
    ZavoSim::reset();
    theSubscr.clear();
    theUnsubscr.clear();
    theReceiver.clear();
    theSender.clear();
    theQuerier.clear();
    theKivSetReply.rm();
    thePseudoReceiver.rm();
    theWatchdogReceiver.rm();
    theConn.rm();
    theDev.rm();
    theDpeIntern.rm();
    for (std::string* name : {&theRsrc.m_cfgKivSetMess, &theRsrc.m_cfgDpManNum, &theRsrc.m_cfgDpQueOvf,
                              &theRsrc.m_cfgRbacToken})
      name->clear();
    theRsrc.m_cfgDefaultTCM.reset();
    theRsrc.m_cfgInvalidEna = true;
    theRsrc.m_cfgMonitorOnDiscon = true;
    theRsrc.setArgs("-m 0");
    s_Exit = false;
    s_Init = true;
    DriverPlatform::reset();
    ErrHdl::reset();
    ManClock::bind(nullptr);
    PlatformClock::useSystem();
  }

  static void element(const char* name, DpElementType type) { Platform::store().addElement(name, type); }

  // An address of the element; mode 2 is input.
  static void address(const char* element, const char* text, int32_t transformation, uint8_t mode = 2,
                      uint32_t pollMs = 0) {
    AddressConfig config;
    config.element = element;
    config.address = text;
    config.transformationType = transformation;
    config.mode = mode;
    config.pollMs = pollMs;
    DriverPlatform::addAddress(config);
  }

  // An internal element of the driver, resolved in the store, under `name`.
  static dpeIntern& internal(std::string& name, const char* element, DpElementType type) {
    name = element;
    auto entry = std::make_unique<dpeIntern>();
    entry->ident = std::make_unique<DpIdentifier>(Platform::store().addElement(element, type));
    theDpeIntern.add(element, entry.get());
    return *entry.release();
  }

  // A reply of the connection's handler with one Int tag.
  static void reply(qelConn& conn, const char* tag, int32_t value) {
    kivData data;
    data.insert(tag, value);
    conn.m_Reply->handleReply(NoRequest(), data);
  }

  // The values set on the element, oldest first, as texts.
  static std::vector<std::string> setsOf(const char* element) {
    DpIdentifier id;
    EXPECT_TRUE(Platform::store().getId(element, id)) << element;
    std::vector<std::string> values;
    for (const DpRequest& request : Platform::requests()) {
      if (request.ids.empty() || request.values.empty() || !DpStore::sameElement(request.ids[0], id))
        continue;
      values.push_back(request.values[0]->formatValue(CharString()).str());
    }
    return values;
  }

  // Runs the driver for `turns` main-loop turns; `between` after each, with
  // the number of turns done.
  static void run(uint64_t turns, const std::function<void(uint64_t)>& between = {}) {
    DriverPlatform::stopAfterTurns(turns);
    DriverPlatform::setBetweenTurns(between);
    RoadManager manager;
    manager.mainProcedure(0, nullptr);
  }

  // Between turns: what the subscriber thread does, then the library's deliveries.
  static void subscriberTurn() {
    qelSubscriber(*theService).turn();
    ASSERT_TRUE(ZavoSim::settle());
  }

  // What toDp delivered to the element, oldest first.
  static std::vector<ToDpRecord> deliveredTo(const char* element) {
    DpIdentifier id;
    EXPECT_TRUE(Platform::store().getId(element, id)) << element;
    std::vector<ToDpRecord> found;
    for (const ToDpRecord& record : DriverPlatform::toDpCalls()) {
      if (DpStore::sameElement(record.element, id)) found.push_back(record);
    }
    return found;
  }

  static int calls(const char* operation) {
    int count = 0;
    for (const SimCall& call : ZavoSim::calls()) count += call.operation == operation ? 1 : 0;
    return count;
  }

 private:
  ScopedTimeZone zone_{"UTC0"};
};

#endif
