#ifndef HARNWICK_TESTS_IDLEAPM_H
#define HARNWICK_TESTS_IDLEAPM_H

#include <memory>

#include "ManCommon.h"
#include "apm.h"
#include "qelConn.h"

// An access method that does nothing; only its identifier matters.
class IdleApm : public apm {
 public:
  explicit IdleApm(int id) : apm(id) {}
  apm* dup() const override { return new IdleApm(*this); }
  void initialise() override {}
  void begin(iqelProp*) override {}
  void end(iqelProp*) override {}
  bool validate(iqelProp*, bool, imapHw2Kiv*) override { return true; }
  bool in(iqelProp*, qelTag*, imapHw2Kiv*) override { return true; }
  bool out(iqelProp*, qelTag*, imapHw2Kiv*) override { return true; }
  void monitorOn(qelHandler&, const imapHw2Kiv*) override {}
  void monitorOff(qelHandler&, const imapHw2Kiv*) override {}
  kivData* syncGet(qelHandler&, const imapHw2Kiv*) override { return nullptr; }
  void asyncGet(qelHandler&, const imapHw2Kiv*) override {}
  bool watchdog() override { return true; }
};

// A connection of device `device` and property `property` with an idle access
// method, not registered.
inline std::unique_ptr<qelConn> idleConnection(const char* device, const char* property, bool async = true) {
  auto conn = std::make_unique<qelConn>(async);
  conn->m_Device = common::strdup(device);
  conn->m_Property = common::strdup(property);
  conn->m_Apm = new IdleApm(0);
  return conn;
}

#endif
