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
