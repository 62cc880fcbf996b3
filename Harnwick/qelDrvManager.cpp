/*
 * Implements the driver's manager. The framework's install hooks create the mapper, the service
 * and the hardware objects. The library's driver-interface callbacks answer with configuration
 * keys, access methods and context filters, and take over pseudo and watchdog properties. For a
 * terminating signal, signalHandler writes a line and aborts.
 */
#include "qelDrvManager.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "DrvHooks.h"
#include "ManLogLines.h"
#include "SignalLine.h"
#include "dpeIntern.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"
#include "qelHWMapper.h"
#include "qelHWObject.h"
#include "qelHWService.h"
#include "qelLib.h"

qelDrvManager* theDriver = nullptr;
pvector<iqelProp*> thePseudoReceiver;
pvector<iqelProp*> theWatchdogReceiver;

namespace {

// The signals that end the driver, with the names its line gives them.
const char* terminationName(int sig) {
  switch (sig) {
    case SIGINT:
      return "The ZavoClient driver is being terminated by SIGINT";
    case SIGILL:
      return "The ZavoClient driver is being terminated by SIGILL";
    case SIGABRT:
      return "The ZavoClient driver is being terminated by SIGABRT";
    case SIGFPE:
      return "The ZavoClient driver is being terminated by SIGFPE";
    case SIGSEGV:
      return "The ZavoClient driver is being terminated by SIGSEGV";
    case SIGTERM:
      return "The ZavoClient driver is being terminated by SIGTERM";
    default:
      return nullptr;
  }
}

}  // namespace

void qelDrvManager::signalHandler(int sig) {
  // The interrupted thread may hold the log lock: the line is written without it.
  if (const char* line = terminationName(sig)) {
    SignalLine::write(TYP_ANY, line);
    s_Exit = true;
    // abort() must end the process, not come back here with SIGABRT.
    std::signal(sig, SIG_DFL);
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
  }
  SignalLine::write(TYP_ANY, "The ZavoClient driver has got an unknown signal");
  // Any other signal is logged as unknown and passed to the framework's own handler.
  DrvManager::signalHandler(sig);
}

void qelDrvManager::install_HWMapper() {
  managerInfo("Harnwick");
  // The library gets this manager as its driver interface before its help text is logged.
  qellib_Init(this);
  log(CharString(qellib_Help()), true);
  registerDpeIntern();
  hwMapper(new qelHWMapper);
}

void qelDrvManager::install_HWService() {
  auto* service = new qelHWService;
  hwService(service);
  theService = service;
}

HWObject* qelDrvManager::getHWObject() const {
  return new qelHWObject;
}

const char* qelDrvManager::key(const char* name) const {
  // n_key gives a negative position for a key absent from the section's unknown keys, and that
  // yields null.
  const int pos = theRsrc.m_cfgApm.n_key(name);
  return pos < 0 ? nullptr : theRsrc.m_cfgApm.get(pos);
}

pvector<apm*>* qelDrvManager::apms(int id) const {
  // A fresh list is built on each call and released to the caller. Connections without an access
  // method, or with another id, are skipped.
  auto methods = std::make_unique<pvector<apm*>>(false);
  for (qelConn* conn : theConn) {
    if (conn->m_Apm != nullptr && conn->m_Apm->m_Id == id) methods->add(conn->m_Apm);
  }
  return methods.release();
}

pmapper<qelContextFilt*>* qelDrvManager::filters() const {
  return theRsrc.m_cSCFilters.get();
}

void qelDrvManager::pseudo(const iqelProp* prop) const {
  // The library hands the property over: it is the list's from now on.
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  thePseudoReceiver.add(const_cast<iqelProp*>(prop));
}

void qelDrvManager::watchdog(const iqelProp* prop) const {
  // No lock is taken here: the watchdog list is kept by the main thread only, so this call must
  // come from it.
  theWatchdogReceiver.add(const_cast<iqelProp*>(prop));
}
