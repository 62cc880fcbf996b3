#ifndef HARNWICK_TESTS_REGISTEREDCONNFIXTURE_H
#define HARNWICK_TESTS_REGISTEREDCONNFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConnFixture.h"
#include "DrvHooks.h"
#include "ManLog.h"
#include "NoRequest.h"
#include "Printed.h"
#include "qelDev.h"

// A registered connection D$P with its statistics, its device and one input
// mapping "tg"; the reply-handler, connection and device categories on.
class RegisteredConnFixture : public ConnFixture {
 protected:
  void SetUp() override {
    ConnFixture::SetUp();
    theRsrc.setArgs("-m 0x380000");
    conn_ = registered("D", "P");
    conn_->createStatistics();
    device_ = std::make_unique<qelDev>("D");
    conn_->m_qelDev = device_.get();
    mapping_ = map(*conn_, "tg");
    mapping_->m_hwDir = 2;
  }

  void TearDown() override {
    s_Exit = false;
    theRsrc.m_cfgMonitorOnDiscon = true;
    ConnFixture::TearDown();
    device_.reset();
  }

  double serviceRow(int row) const { return theService->m_stHandleReply->current(row); }
  double connRow(int row) const { return conn_->m_stKivProp->current(row); }
  double deviceRow(int row) const { return device_->m_stKivDev->current(row); }

  // The receive queue holds one property for the connection with these tags.
  void expectQueued(const std::string& tags, bool invalid) const {
    ASSERT_EQ(theReceiver.len(), 1);
    ASSERT_EQ(conn_->m_Receiver.len(), 1);
    const qelProp& prop = *conn_->m_Receiver.get(0);
    EXPECT_EQ(prop.dpeInvalid, invalid);
    std::string names;
    for (const auto& [name, tag] : prop.kivTags) names += std::string(name) + (tag->valid ? " " : "! ");
    EXPECT_EQ(names, tags);
  }

  qelConn* conn_ = nullptr;
  mapHw2Kiv* mapping_ = nullptr;
  std::unique_ptr<qelDev> device_;
};

#endif
