#ifndef HARNWICK_TESTS_IDLEAPM_H
#define HARNWICK_TESTS_IDLEAPM_H

#include "apm.h"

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

#endif
