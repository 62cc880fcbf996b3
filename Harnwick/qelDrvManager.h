#ifndef HARNWICK_QELDRVMANAGER_H
#define HARNWICK_QELDRVMANAGER_H

#include "DrvManager.hxx"
#include "ManMapper.h"
#include "ManVector.h"
#include "iqelDriver.h"
#include "iqelProp.h"

class apm;
class qelContextFilt;

// The driver's one manager: the framework's driver manager, and the driver
// interface the client library calls back. It has no data of its own and is
// never deleted while the process runs.
class qelDrvManager : public DrvManager, public iqelDriver {
 public:
  qelDrvManager() = default;
  ~qelDrvManager() override = default;

  // May run in signal context: no lock, no allocation.
  void signalHandler(int sig) override;
  void install_HWMapper() override;
  void install_HWService() override;
  HWObject* getHWObject() const override;

  const char* key(const char* name) const override;
  pvector<apm*>* apms(int id) const override;
  pmapper<qelContextFilt*>* filters() const override;
  void pseudo(const iqelProp* prop) const override;
  void watchdog(const iqelProp* prop) const override;
};

extern qelDrvManager* theDriver;

// Properties the library handed over with `pseudo`, under kivLock; the list
// owns them until the work procedure moves them on.
extern pvector<iqelProp*> thePseudoReceiver;
// Properties the library registered with `watchdog`; main thread only; owned.
extern pvector<iqelProp*> theWatchdogReceiver;

#endif
