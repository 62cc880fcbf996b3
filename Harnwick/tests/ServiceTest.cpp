#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ServiceFixture.h"
#include "qelConn.h"
#include "qelHWService.h"

namespace {

using ServiceTest = ServiceFixture;

TEST_F(ServiceTest, InitializeNamesTheConfigFileAndOpensTheService) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "(INFO at 2012.02.22 21:23:28.045) no ZAVO config file\n"},
      {"x", "(INFO at 2012.02.22 21:23:28.045) no ZAVO config file\n"},
      {"zavo.cfg", "(INFO at 2012.02.22 21:23:28.045) ZAVO config file: zavo.cfg\n"},
  };
  theRsrc.m_cfgKivNames = "srv1";
  for (const auto& [file, line] : cases) {
    g_sConfigFile = file;
    qelHWService service;
    const std::string out = printed([&] { EXPECT_TRUE(service.initialize(0, nullptr)); });
    EXPECT_EQ(out, line) << file;
    EXPECT_NE(service.m_kivService, nullptr);
  }
  theRsrc.setArgs("-m 1");
  qelHWService service;
  const std::string out = printed([&] { service.initialize(0, nullptr); });
  EXPECT_NE(out.find(") simulated Zavo service: servers 'srv1', test server ''"), std::string::npos) << out;
  g_sConfigFile.clear();
  theRsrc.m_cfgKivNames.reset();
  EXPECT_TRUE(ErrHdl::records().empty());
}

TEST_F(ServiceTest, ServiceThatDoesNotOpenFailsInitialize) {
  for (SimFailure failure : {SimFailure::Ex, SimFailure::Crit}) {
    ErrHdl::reset();
    ZavoSim::failOperation("qelHandler::qelInit", nullptr, failure, "no servers", 1);
    qelHWService service;
    printed([&] { EXPECT_FALSE(service.initialize(0, nullptr)); });
    const std::vector<ErrClass> errors = ErrHdl::records();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].getPriority(), 0);
    EXPECT_EQ(errors[0].getErrorType(), 3);
    EXPECT_EQ(errors[0].getErrorId(), 63);
    EXPECT_EQ(errors[0].getNote1(), "kivKivService::init");
    EXPECT_EQ(errors[0].getNote2(), "no servers");
  }
}

TEST_F(ServiceTest, WorkProcedureLockLastsTheConfiguredTime) {
  qelHWService service;
  EXPECT_FALSE(service.isWorkProcLocked());
  service.lockWorkProc();
  now += 99;
  EXPECT_TRUE(service.isWorkProcLocked());
  now += 1;
  EXPECT_FALSE(service.isWorkProcLocked());
  theRsrc.m_cfgWPLockTime = 0;
  service.lockWorkProc();
  EXPECT_FALSE(service.isWorkProcLocked());
  theRsrc.m_cfgWPLockTime = 100;
}

TEST_F(ServiceTest, BlocksShowTheirTitlesAndRows) {
  theRsrc.setArgs("");
  qelHWService service;
  ManLog* blocks[] = {service.m_stWorkProc.get(), service.m_stPoller.get(), service.m_stSender.get(),
                      service.m_stHandleReply.get()};
  // The measured interval starts with a first computation.
  for (ManLog* block : blocks) {
    block->set(true);
    block->reset();
  }
  now += 2000;
  for (ManLog* block : blocks) {
    for (int row = 0; row < 8; ++row) block->set(row + 1.5, row);
  }
  const std::string out = printed([&] {
    for (ManLog* block : blocks) {
      block->set(true);
      block->show();
    }
  });
  EXPECT_EQ(out,
            "(STAT at 2012.02.22 21:23:30.045) PVSS workProc statistics (within 2000 msec)\n\n"
            "           avg numb of entries: 0.750 [per sec]\n"
            " avg numb of processed entries: 1.250 [per sec]\n"
            "    max numb of watchdog props: 3\n"
            "max numb of props in the queue: 4\n"
            "           avg processing time: 5.500 [msec]\n"
            "            numb of properties: 6\n"
            "                  numb of tags: 7\n"
            "         numb of toVar entries: 8\n"
            "\n"
            "(STAT at 2012.02.22 21:23:30.045) PVSS polling statistics (within 2000 msec)\n\n"
            "        properties: 1\n"
            "              tags: 2\n"
            " processed entries: 3\n"
            "avg execution time: 4.500 [msec]\n"
            "\n"
            "(STAT at 2012.02.22 21:23:30.045) PVSS sending statistics (within 2000 msec)\n\n"
            "sent properties: 1\n"
            "      sent tags: 2\n"
            "  avg send time: 3.500 [msec]\n"
            "\n"
            "(STAT at 2012.02.22 21:23:30.045) KIV handleReply statistics (within 2000 msec)\n\n"
            "received properties: 1\n"
            "      received tags: 2\n"
            "   max receive time: 3.500 [msec]\n"
            "   avg receive time: 4.500 [msec]\n"
            "     disconnections: 5\n"
            "      reconnections: 6\n"
            "\n");
}

using ServiceThreads = ServiceFixture;

// Whether each middleware thread still runs, then "stopped": printed by a
// child after a stop that returned. A stop that gives up on a thread ends
// the process instead.
void printAfterStop(const qelHWService& service) {
  for (const auto* thread : {&service.m_thrKivSubscriber, &service.m_thrKivSender, &service.m_thrKivQuerier,
                             &service.m_thrKivStatistics}) {
    std::printf("running %d\n", static_cast<int>(thread->running()));
  }
  std::printf("stopped\n");
}

constexpr const char* ALL_ENDED = "running 0\nrunning 0\nrunning 0\nrunning 0\nstopped\n";

// Stop runs in a child: it ends the process when it gives up on a thread.
TEST_F(ServiceThreads, WorkersWaitForTheFiltersAndStopEndsThem) {
  theRsrc.setArgs("-m 1");
  const ChildResult child = runChild([] {
    qelHWService service;
    if (!service.start()) return;
    qelDrvRsrce::clearInit();
    service.stop();
    printAfterStop(service);
  });
  EXPECT_TRUE(child.exitedWith(0)) << child.output;
  EXPECT_TRUE(child.has(ALL_ENDED)) << child.output;
  for (const char* name : {"KIV subscriber thread", "KIV sender thread", "PVSS SQ,GQ and polling thread"}) {
    const std::string waiting = std::string(") ") + name + " is waiting for _Vey_ZavoClient_ContextFilter data\n";
    const std::string started = std::string(") ") + name + " started: pid=";
    const std::string ended = std::string(") ") + name + " has been terminated\n";
    EXPECT_LT(child.find(waiting), child.find(started)) << child.output;
    EXPECT_LT(child.find(started), child.find(ended)) << child.output;
    EXPECT_NE(child.find(ended), std::string::npos) << child.output;
  }
  EXPECT_TRUE(child.has(") Statistics thread started: pid=")) << child.output;
  EXPECT_TRUE(child.has(") Statistics thread has been terminated\n")) << child.output;
}

TEST_F(ServiceThreads, StopEndsWorkersStillWaitingForTheFilters) {
  const ChildResult child = runChild([] {
    qelHWService service;
    if (!service.start()) return;
    service.stop();
    printAfterStop(service);
  });
  EXPECT_TRUE(child.exitedWith(0)) << child.output;
  EXPECT_TRUE(child.has(ALL_ENDED)) << child.output;
}

// Every other reading 100 ms on, the others set back again: a wait of stop,
// which reads the clock every millisecond and counts only the steps on, runs
// out in about a fifth of a second, in which the threads that are not held
// end. Measured on the wall clock, the wait would never run out.
int64_t swingingClock() {
  static std::atomic<int64_t> readings{0};
  return ServiceFixture::START_MS + readings++ % 2 * 100;
}

// A thread that does not end within its wait is a failure to stop: the
// process ends with 1 and without destroying what the thread uses.
TEST_F(ServiceThreads, ThreadThatHangsAtStopEndsTheProcessWithAFailure) {
  const ChildResult child = runChild([] {
    // A stop that never gives up ends the child here.
    alarm(20);
    ManClock::bind(&swingingClock);
    ZavoSim::addProperty("D", "P", 3600000);
    auto conn = std::make_unique<qelConn>(true);
    conn->m_Device = common::strdup("D");
    conn->m_Property = common::strdup("P");
    {
      std::lock_guard<qelMutex> lock(mtxPvssAccess);
      conn->subscribe();
    }
    // The subscriber's first open stays inside the library.
    ZavoSim::hold("qelHandler::qelHandle", "D");
    qelHWService service;
    if (!service.start()) return;
    qelDrvRsrce::clearInit();
    if (!ZavoSim::waitHeld("qelHandler::qelHandle")) return;
    service.stop();
    printAfterStop(service);
  });
  EXPECT_TRUE(child.exitedWith(1)) << child.output;
  EXPECT_TRUE(child.has(") qelHWService::stop: KIV subscriber thread has not ended\n")) << child.output;
  EXPECT_FALSE(child.has("stopped")) << child.output;
}

TEST_F(ServiceThreads, ThreadThatCannotStartFailsStart) {
  const ChildResult child = runChild([] {
    // No thread can get a stack of three quarters of the address space.
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::numeric_limits<size_t>::max() / 4 * 3);
    pthread_setattr_default_np(&huge);
    qelHWService service;
    const bool started = service.start();
    std::printf("start %d exit %d\n", started, static_cast<int>(s_Exit));
    for (const ErrClass& e : ErrHdl::records()) {
      std::printf("error %d %d %d %s %s\n", e.getPriority(), e.getErrorType(), e.getErrorId(), e.getNote1().c_str(),
                  e.getNote2().c_str());
    }
  });
  EXPECT_TRUE(child.exitedWith(0)) << child.output;
  EXPECT_TRUE(child.has("start 0 exit 1\n")) << child.output;
  EXPECT_TRUE(child.has("error 0 1 54 qelHWService::start KivConnector initialization error\n")) << child.output;
}

}  // namespace
