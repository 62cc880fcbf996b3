#include <chrono>
#include <string>
#include <thread>

#include "DrvHooks.h"
#include "ManLogLines.h"
#include "qelDrvRsrce.h"
#include "qelHWService.h"

namespace {

// The frame every middleware worker thread runs: it waits for the named
// context filters, then turns every `turnMs` until the driver ends.
void workerFrame(const std::string& name, int turnMs) {
  log(ITYP_DEBUGINFO, (name + " is waiting for _Vey_ZavoClient_ContextFilter data").c_str(), true);
  qelDrvRsrce::waitSCFs();
  processInfo(ITYP_DEBUGINFO, (name + " started").c_str(), true);
  while (!s_Exit) std::this_thread::sleep_for(std::chrono::milliseconds(turnMs));
  log(ITYP_DEBUGINFO, (name + " has been terminated").c_str(), true);
}

}  // namespace

void qelHWService::kivSubscriber(Thread*) {
  workerFrame("KIV subscriber thread", 10);
}

void qelHWService::kivSender(Thread*) {
  workerFrame("KIV sender thread", 10);
}

void qelHWService::kivQuerier(Thread*) {
  workerFrame("PVSS SQ,GQ and polling thread", 50);
}

void qelHWService::kivStatistics(Thread* thread) {
  const auto* service = static_cast<qelHWService*>(thread->arg(0));
  processInfo(ITYP_DEBUGINFO, "Statistics thread started", true);
  while (!s_Exit) {
    for (ManLog* block : {service->m_stWorkProc.get(), service->m_stPoller.get(), service->m_stSender.get(),
                          service->m_stHandleReply.get()}) {
      if (block->set(false)) block->show();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  log(ITYP_DEBUGINFO, "Statistics thread has been terminated", true);
}
