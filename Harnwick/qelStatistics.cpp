/*
 * Runs the statistics thread. Every 10 ms a turn shows each of the service's four blocks whose
 * period is due. Once the period timer has elapsed and a device category is in the -m mask, the
 * turn also shows every device, each under pvssLock.
 */
#include "qelStatistics.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "ManLogLines.h"
#include "dpePvssLock.h"
#include "qelDev.h"
#include "qelDrvRsrce.h"
#include "qelHWService.h"

namespace {

// Any one of these categories in the mask is enough for the device dump.
constexpr int32_t DEVICE_CATEGORIES = STYP_QELDEV.id | STYP_QELPROP.id | STYP_QELTAG.id;
constexpr auto TURN = std::chrono::milliseconds(10);

}  // namespace

qelStatistics::qelStatistics(qelHWService& service)
    : m_Service(service), m_Timer(theRsrc.m_cfgStatTime, false) {}

void qelStatistics::turn() {
  for (ManLog* block : {m_Service.m_stWorkProc.get(), m_Service.m_stPoller.get(), m_Service.m_stSender.get(),
                        m_Service.m_stHandleReply.get()}) {
    if (block->set(false)) block->show();
  }
  if (m_Timer.elapsed() && (theRsrc.messCode() & DEVICE_CATEGORIES) != 0) showDevices();
}

void qelStatistics::showDevices() {
  for (int i = 0; !s_Exit; ++i) {
    // Held while the device is read and shown: the main thread adds devices,
    // connections and mappings under it.
    dpePvssLock lock;
    // The lock is taken anew for each device and the length re-read under it, so devices added
    // meanwhile are shown and the main thread waits for at most one device.
    if (i >= theDev.len()) return;
    theDev.get(i)->show();
  }
}

void qelHWService::kivStatistics(Thread* thread) {
  // The service arrives as the thread's first argument; s_Exit is checked between turns and
  // between devices.
  auto* service = static_cast<qelHWService*>(thread->arg(0));
  processInfo(ITYP_DEBUGINFO, "Statistics thread started", true);
  qelStatistics statistics(*service);
  while (!s_Exit) {
    statistics.turn();
    std::this_thread::sleep_for(TURN);
  }
  log(ITYP_DEBUGINFO, "Statistics thread has been terminated", true);
}
