// The middleware worker threads: each waits for the named context filters,
// then loops over its turns until the driver ends. The turns carry the work.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "DrvHooks.h"
#include "ManLogLines.h"
#include "qelDrvRsrce.h"
#include "qelFailure.h"
#include "qelHWService.h"
#include "qelQuerier.h"
#include "qelSender.h"
#include "qelSubscriber.h"

namespace {

// Runs `turn` every `turnMs` until s_Exit is set; whatever a turn throws is
// logged and the next turn follows.
void workerFrame(const std::string& name, int turnMs, const std::function<void()>& turn) {
  log(ITYP_DEBUGINFO, (name + " is waiting for _Vey_ZavoClient_ContextFilter data").c_str(), true);
  qelDrvRsrce::waitSCFs();
  processInfo(ITYP_DEBUGINFO, (name + " started").c_str(), true);
  while (!s_Exit) {
    if (const std::optional<CharString> error = failureOf(turn)) {
      log(ETYP_ANY, CharString(name.c_str()) + " - " + *error, true);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(turnMs));
  }
  log(ITYP_DEBUGINFO, (name + " has been terminated").c_str(), true);
}

qelHWService& serviceOf(qelHWService::Thread* thread) {
  return *static_cast<qelHWService*>(thread->arg(0));
}

}  // namespace

void qelHWService::kivSubscriber(Thread* thread) {
  qelSubscriber subscriber(serviceOf(thread));
  workerFrame("KIV subscriber thread", 10, [&subscriber] { subscriber.turn(); });
}

void qelHWService::kivSender(Thread* thread) {
  qelSender sender(serviceOf(thread));
  // A pass ends with nothing to send or the work procedure locked: only then the frame sleeps.
  workerFrame("KIV sender thread", 10, [&sender] { sender.pass(); });
}

void qelHWService::kivQuerier(Thread* thread) {
  qelQuerier querier(serviceOf(thread));
  workerFrame("PVSS SQ,GQ and polling thread", 50, [&querier] { querier.pass(); });
}
