#ifndef HARNWICK_TESTS_DEVFIXTURE_H
#define HARNWICK_TESTS_DEVFIXTURE_H

#include <sstream>
#include <string>
#include <vector>

#include "ConnFixture.h"
#include "ManCommon.h"
#include "ManHooks.h"
#include "Printed.h"
#include "ScopedTimeZone.hxx"
#include "dpePvssLock.h"
#include "qelDev.h"

// Devices, connections and mappings made by hand under pvssLock, as the
// address mapping makes them, shown in UTC with a 10 s statistics period.
class DevFixture : public ConnFixture {
 protected:
  static constexpr int64_t PERIOD_MS = 10000;

  void SetUp() override {
    ConnFixture::SetUp();
    theRsrc.m_cfgStatTime = PERIOD_MS;
  }

  void TearDown() override {
    {
      dpePvssLock lock;
      theDev.rm();
    }
    s_Exit = false;
    theRsrc.m_cfgStatTime = 10000;
    ConnFixture::TearDown();
  }

  static qelDev* device(const char* name) {
    dpePvssLock lock;
    auto* dev = new qelDev(name);
    theDev.add(name, dev);
    return dev;
  }

  // A connection on the device's property, registered with its block.
  static qelConn* connect(qelDev& dev, const char* name, const char* property) {
    dpePvssLock lock;
    qelConn* conn = registered(name, property);
    conn->createStatistics();
    dev.m_Conn.add(conn);
    conn->m_qelDev = &dev;
    return conn;
  }

  struct Tag {
    const char* key;
    int objType;
    uint8_t dir;
    int32_t arrSize;
    int8_t valid;
  };

  // A mapping of the tag linked to the connection, with its block.
  static mapHw2Kiv* link(qelConn& conn, const Tag& tag) {
    dpePvssLock lock;
    mapHw2Kiv* mapping = map(conn, tag.key, tag.objType);
    mapping->m_hwTagRef = common::strdup(tag.key);
    mapping->m_hwDir = tag.dir;
    mapping->m_hwArrSize = tag.arrSize;
    mapping->m_dpValid = tag.valid;
    mapping->createStatistics();
    return mapping;
  }

  // The titles of the blocks written, in order.
  static std::vector<std::string> titles(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("(STAT at ", 0) != 0) continue;
      const size_t start = line.find(") ") + 2;
      found.push_back(line.substr(start, line.find(" (within ") - start));
    }
    return found;
  }

 private:
  ScopedTimeZone zone_{"UTC0"};
};

#endif
