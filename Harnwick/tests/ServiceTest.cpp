#include <pthread.h>

#include <limits>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ServiceFixture.h"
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

TEST_F(ServiceThreads, WorkersWaitForTheFiltersAndStopEndsThem) {
  theRsrc.setArgs("-m 1");
  qelHWService service;
  const std::string out = printed([&] {
    ASSERT_TRUE(service.start());
    qelDrvRsrce::clearInit();
    service.stop();
  });
  for (const char* name : {"KIV subscriber thread", "KIV sender thread", "PVSS SQ,GQ and polling thread"}) {
    const std::string waiting = std::string(") ") + name + " is waiting for _Vey_ZavoClient_ContextFilter data\n";
    const std::string started = std::string(") ") + name + " started: pid=";
    const std::string ended = std::string(") ") + name + " has been terminated\n";
    EXPECT_LT(out.find(waiting), out.find(started)) << out;
    EXPECT_LT(out.find(started), out.find(ended)) << out;
    EXPECT_NE(out.find(ended), std::string::npos) << out;
  }
  EXPECT_NE(out.find(") Statistics thread started: pid="), std::string::npos) << out;
  EXPECT_NE(out.find(") Statistics thread has been terminated\n"), std::string::npos) << out;
  for (const auto* thread : {&service.m_thrKivSubscriber, &service.m_thrKivSender, &service.m_thrKivQuerier,
                             &service.m_thrKivStatistics}) {
    EXPECT_FALSE(thread->running());
  }
}

TEST_F(ServiceThreads, StopEndsWorkersStillWaitingForTheFilters) {
  qelHWService service;
  ASSERT_TRUE(service.start());
  service.stop();
  EXPECT_FALSE(service.m_thrKivSubscriber.running());
  EXPECT_FALSE(service.m_thrKivQuerier.running());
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
