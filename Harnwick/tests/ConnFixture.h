#ifndef HARNWICK_TESTS_CONNFIXTURE_H
#define HARNWICK_TESTS_CONNFIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "IdleApm.h"
#include "ManClock.h"
#include "PlatformClock.hxx"
#include "mapHw2Kiv.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"
#include "qelHWService.h"

// Connections over a hardware service of their own, on virtual time, with
// the resources' defaults and every process-wide list emptied afterwards.
class ConnFixture : public ::testing::Test {
 protected:
  static constexpr int64_t START_MS = 1329942208045;

  void SetUp() override {
    PlatformClock::useVirtual(START_MS);
    ManClock::bind(&PlatformClock::nowMs);
    theRsrc.m_cfgOnChange = true;
    theRsrc.m_cfgMinTime = 1000;
    theRsrc.m_cfgMaxTime = 60000;
    theRsrc.m_cfgMaxRecvSz = 100000;
    theRsrc.setArgs("-m 0");
    service_ = std::make_unique<qelHWService>();
    theService = service_.get();
  }

  void TearDown() override {
    theReceiver.clear();
    theSender.clear();
    theSubscr.clear();
    theUnsubscr.clear();
    theKivSetReply.rm();
    theConn.rm();
    theService = nullptr;
    service_.reset();
    theRsrc.setArgs("-m 0");
    ManClock::bind(nullptr);
    PlatformClock::useSystem();
  }

  // A new connection on device `device` and property `property`, owned by theConn.
  static qelConn* registered(const char* device, const char* property, bool async = true) {
    qelConn* conn = unregistered(device, property, async).release();
    theConn.add(conn);
    return conn;
  }

  static std::unique_ptr<qelConn> unregistered(const char* device, const char* property, bool async = true) {
    return idleConnection(device, property, async);
  }

  // Adds a mapping under `key` as the address mapping links it.
  static mapHw2Kiv* map(qelConn& conn, const char* key, int objType = 0) {
    auto mapping = std::make_unique<mapHw2Kiv>(&conn.m_hwMaps, nullptr, "1.1.1.1", key);
    mapping->m_hwObjType = objType;
    conn.m_hwMaps.add(key, mapping.get());
    return mapping.release();
  }

 private:
  std::unique_ptr<qelHWService> service_;
};

#endif
