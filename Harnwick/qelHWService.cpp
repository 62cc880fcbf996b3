/*
 * Opens the middleware service, starts the token threads (only when cfgUseRbac is set) and the
 * four middleware worker threads, and stops them again. `initialize` opens the service whose
 * address the token thread later reads; `start` launches the threads and then writes the start
 * values. A start that fails half-way ends and joins whatever already runs through `endStarted`.
 * `stop` sets s_Exit and gives each thread a bounded wait, then ends the process if one still
 * runs. The work-procedure lock is a steady-clock time in the atomic m_ServiceLocked, so any
 * thread may set or test it.
 */
#include "qelHWService.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "BitVar.hxx"
#include "DrvHooks.h"
#include "ErrHdl.hxx"
#include "ManClock.h"
#include "ManCommon.h"
#include "ManLogLines.h"
#include "Manager.hxx"
#include "TextVar.hxx"
#include "dpeIntern.h"
#include "qelDrvRsrce.h"
#include "qelExitWait.h"
#include "qelLib.h"

// The destructor clears this only while it still points at that service, so a second service's end
// leaves the installed one in place.
qelHWService* theService = nullptr;

namespace {

// How long `stop` gives each thread to end.
constexpr int64_t STOP_WAIT_MS = 10000;
// How often `start` looks whether the application token is there.
constexpr int32_t TOKEN_LOOK_MS = 100;

// Returns when the thread has ended or STOP_WAIT_MS have passed on the
// toolkit's steady clock, which tests drive.
void waitForEnd(const qelHWService::Thread& thread) {
  // Polls every 1 ms against a start time taken once, so a thread that never ends costs the full
  // 10000 ms here.
  const int64_t start = steadyTimeMs();
  while (thread.running() && steadyTimeMs() - start < STOP_WAIT_MS) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

qelHWService::qelHWService() {
  // The statistics blocks exist from construction on, before `start` launches any thread that
  // reports into them.
  makeBlocks();
}

qelHWService::~qelHWService() {
  if (theService == this) theService = nullptr;
}

bool qelHWService::initialize(int, char*[]) {
  // A config file name of fewer than two characters counts as none.
  if (g_sConfigFile.size() < 2) {
    log(ITYP_ANY, "no ZAVO config file", true);
  } else {
    log(ITYP_ANY, ("ZAVO config file: " + g_sConfigFile).c_str(), true);
  }
  try {
    CharString info;
    // `info` comes back filled by qelInit and is logged as debug info; the service pointer is what
    // `rbacToken` later reads through `m_kivService`'s address.
    m_kivService = qelHandler::qelInit(qelDrvRsrce::textOrNull(theRsrc.m_cfgKivNames),
                                       qelDrvRsrce::textOrNull(theRsrc.m_cfgKivTestServ), info);
    log(ITYP_DEBUGINFO, info, true);
    return true;
  } catch (const qelHandlerEx& e) {
    // Both exception kinds are reported the same way, and `initialize` then returns false.
    ErrHdl::error(0, 3, 63, "kivKivService::init", e.mess());
  } catch (const qelHandlerExCrit& e) {
    ErrHdl::error(0, 3, 63, "kivKivService::init", e.mess());
  }
  return false;
}

bool qelHWService::start() {
  // The token threads start first, and `startTokenThreads` returns only once the token is there,
  // so the workers never run without it.
  if (theRsrc.m_cfgUseRbac && !startTokenThreads()) return false;
  if (!startWorkers()) return false;
  // The receive-bound warning needs theConn's length, and the start values are written last, after
  // every thread runs.
  warnReceiveBound();
  writeStartValues();
  return true;
}

bool qelHWService::launch(Thread& thread, Thread::RunFunction body, int argc, void** argv) {
  try {
    // A start failure arrives as a thrown int, which becomes false here.
    thread.run(body, argc, argv);
    return true;
  } catch (int) {
    ErrHdl::error(0, 1, 54, "qelHWService::start", "KivConnector initialization error");
    return false;
  }
}

bool qelHWService::startTokenThreads() {
  // The order must match what `rbacToken` reads: arg(0) is the service pointer's address, arg(1)
  // the token, arg(2) the name, arg(3) the test flag.
  void* args[] = {&m_kivService, &m_Rbac, const_cast<char*>(theRsrc.m_cfgAppRbac.c_str()),
                  &theRsrc.m_cfgTestRbac};
  bool started = launch(m_thrRbacToken, &rbacToken, 4, args);
  // No limit: the token thread reports each failed login and tries again.
  while (started && !m_Rbac.hasToken()) started = qelExitWait::sleep(TOKEN_LOOK_MS);
  // When qelExitWait::sleep returns false during the token wait, `started` is false and the
  // user-token thread is never launched.
  if (started && launch(m_thrRbacUserToken, &rbacUserToken, 0, nullptr)) return true;
  endStarted();
  return false;
}

bool qelHWService::startWorkers() {
  const struct {
    Thread& thread;
    Thread::RunFunction body;
  } workers[] = {{m_thrKivSubscriber, &kivSubscriber},
                 {m_thrKivSender, &kivSender},
                 {m_thrKivQuerier, &kivQuerier},
                 {m_thrKivStatistics, &kivStatistics}};
  // `launch` takes an argument array, so the single argument, the service, is passed as the
  // address of this one pointer.
  void* self = this;
  for (const auto& worker : workers) {
    if (!launch(worker.thread, worker.body, 1, &self)) {
      // A worker that fails after others started ends those and the token threads too.
      endStarted();
      return false;
    }
  }
  return true;
}

// This order is also the order in which `stop` waits and joins, and the names are those its
// message shows.
std::array<qelHWService::NamedThread, 6> qelHWService::threads() {
  return {{{m_thrRbacToken, "RBAC token thread"},
           {m_thrRbacUserToken, "RBAC user token thread"},
           {m_thrKivSubscriber, "KIV subscriber thread"},
           {m_thrKivSender, "KIV sender thread"},
           {m_thrKivQuerier, "PVSS SQ,GQ and polling thread"},
           {m_thrKivStatistics, "Statistics thread"}}};
}

void qelHWService::askThreadsToEnd() {
  // The flag is set before the wakes, so a woken thread re-checking s_Exit sees it.
  s_Exit = true;
  qelDrvRsrce::wakeSCFs();
  qelExitWait::wake();
}

void qelHWService::endStarted() {
  // Those started must not outlive the service they run under.
  askThreadsToEnd();
  for (const NamedThread& named : threads()) named.thread.join();
  // The token is released only after every thread is joined, when no thread can still use m_Rbac.
  m_Rbac.release();
}

void qelHWService::writeStartValues() {
  if (const dpeIntern* args = findIntern(theRsrc.m_cfgDpArgs); qelDrvRsrce::isDpeValid(args)) {
    Manager::dpSet(*args->ident, TextVar(theRsrc.getArgs().c_str()));
  }
  if (const dpeIntern* overflow = findIntern(theRsrc.m_cfgDpQueOvf); qelDrvRsrce::isDpeValid(overflow)) {
    // The element starts out with the current state, and m_OverflowWritten records it so
    // `recvInrange` writes only on a change.
    m_OverflowWritten = !m_RecvInrange;
    Manager::dpSet(*overflow->ident, BitVar(m_OverflowWritten));
  }
  // The type and message elements are checked only for a null identifier, not through isDpeValid.
  if (const dpeIntern* type = findIntern(theRsrc.m_cfgDpDT); type != nullptr && type->ident != nullptr) {
    Manager::dpSet(*type->ident, TextVar("ZAVO"));
  }
  if (const dpeIntern* mess = findIntern(theRsrc.m_cfgKivSetMess);
      mess != nullptr && mess->ident != nullptr) {
    Manager::dpSet(*mess->ident, TextVar(""));
  }
}

void qelHWService::stop() {
  askThreadsToEnd();
  const std::array<NamedThread, 6> workers = threads();
  // The waits run one after another, each with its own clock, so six hanging threads hold stop for
  // up to 6 × 10000 = 60000 ms.
  for (const auto& worker : workers) waitForEnd(worker.thread);
  const char* hanging = nullptr;
  for (const auto& worker : workers) {
    // Ended threads are joined; `hanging` keeps the last running one in threads() order.
    if (worker.thread.running()) {
      hanging = worker.name;
    } else {
      worker.thread.join();
    }
  }
  if (hanging != nullptr) {
    // Static objects must not be destroyed under a running thread; the
    // failure to stop is reported as one, like a failed start.
    log(ETYP_ANY, (std::string("qelHWService::stop: ") + hanging + " has not ended").c_str(), true);
    std::quick_exit(1);
  }
  // Reached only when all six threads have ended and been joined.
  m_Rbac.release();
}

void qelHWService::notifyDisableCommands(uint32_t) {}

void qelHWService::lockWorkProc() {
  // Storing the current steady time restarts the lock period from now.
  m_ServiceLocked = steadyTimeMs();
}

bool qelHWService::isWorkProcLocked() const {
  const int64_t locked = m_ServiceLocked;
  // With a lock at 5000 and cfgWPLockTime 200, the work procedure is locked through 5199 (5200 −
  // 5000 = 200 is not below 200); 0 never locks.
  return locked != 0 && steadyTimeMs() - locked < theRsrc.m_cfgWPLockTime;
}
