#ifndef HARNWICK_TESTS_HWMAPPERFIXTURE_H
#define HARNWICK_TESTS_HWMAPPERFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DriverPlatform.hxx"
#include "DynVar.hxx"
#include "ErrHdl.hxx"
#include "IntegerVar.hxx"
#include "Platform.hxx"
#include "Printed.h"
#include "ZavoSim.h"
#include "mapHw2Kiv.h"
#include "qelConn.h"
#include "qelDev.h"
#include "qelDrvRsrce.h"
#include "qelHWMapper.h"
#include "qelHWObject.h"

// The driver's mapper over a fresh platform with the elements of datapoint A
// (i1, i2 INT, f FLOAT, dyn DYNINT, arr INTARRAY of 5 items, bare INTARRAY
// without a value, txt TEXT), the
// resources' defaults with "default" as conversion method, and every
// connection and device gone afterwards.
class HWMapperFixture : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }

  void TearDown() override {
    clear();
    ZavoSim::reset();
    DriverPlatform::reset();
    ErrHdl::reset();
  }

  // Back to the state at set-up.
  void fresh() {
    clear();
    ZavoSim::reset();
    DriverPlatform::reset();
    ErrHdl::reset();
    theRsrc.m_cfgOnChange = true;
    theRsrc.m_cfgDefaultTCM = "default";
    theRsrc.setArgs("-m 0");
    DpStore& store = Platform::store();
    store.addElement("A.i1", DPELEMENT_INT);
    store.addElement("A.i2", DPELEMENT_INT);
    store.addElement("A.f", DPELEMENT_FLOAT);
    store.addElement("A.dyn", DPELEMENT_DYNINT);
    store.addElement("A.arr", DPELEMENT_INTARRAY);
    store.addElement("A.bare", DPELEMENT_INTARRAY);
    store.addElement("A.txt", DPELEMENT_TEXT);
    DynVar five(INTEGER_VAR);
    for (int32_t i = 0; i < 5; ++i) five.append(IntegerVar(i));
    Platform::writeAsOtherManager("A.arr", five);
    mapper_ = std::make_unique<qelHWMapper>();
  }

  // A configuration the test keeps; mode 2 is input.
  PeriphAddr* config(const char* address, int32_t transformation, uint8_t mode = 2, uint16_t subindex = 0) {
    configs_.push_back(std::make_unique<PeriphAddr>(CharString(address), transformation, mode, subindex));
    return configs_.back().get();
  }

  static DpIdentifier id(const char* element) {
    DpIdentifier found;
    EXPECT_TRUE(Platform::store().getId(element, found)) << element;
    return found;
  }

  bool add(const char* element, PeriphAddr* conf) { return mapper_->addDpPa(id(element), conf); }
  bool clr(const char* element, PeriphAddr* conf) { return mapper_->clrDpPa(id(element), conf); }

  qelHWObject* object(const char* address) const {
    qelHWObject probe;
    probe.setHWAddress(address);
    return dynamic_cast<qelHWObject*>(mapper_->findHWAddr(&probe));
  }

  // Whether the connection's list holds this very mapping.
  static bool linked(const qelConn& conn, const mapHw2Kiv* mapping) {
    for (int i = 0; i < conn.m_hwMaps.len(); ++i) {
      if (conn.m_hwMaps.get(i) == mapping) return true;
    }
    return false;
  }

  std::unique_ptr<qelHWMapper> mapper_;

 private:
  // Objects first: the registered ones refer to connections and mappings.
  void clear() {
    mapper_.reset();
    configs_.clear();
    theSubscr.clear();
    theUnsubscr.clear();
    theConn.rm();
    theDev.rm();
    theRsrc.m_cfgDefaultTCM.reset();
    theRsrc.setArgs("-m 0");
  }

  std::vector<std::unique_ptr<PeriphAddr>> configs_;
};

#endif
