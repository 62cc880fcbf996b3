// The application token: the token thread's steps, and start and stop with
// access control on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "TokenFixture.h"
#include "kivKivService.h"
#include "qelAppToken.h"
#include "qelExitWait.h"
#include "qelHWService.h"

namespace {

using AppToken = TokenFixture;

// The first login is refused with a 403: login returns false, logs the error after one request,
// and leaves the holder without a token. The second login gets a good reply, stores the token and
// hands the same token to the library.
TEST_F(AppToken, FailedLoginIsReportedAndTheNextOneSucceeds) {
  theRsrc.setArgs("-m 1");
  kivKivService service;
  rbacToken holder;
  qelAppToken token(&service, holder, "my app", false);
  // Each login is answered with the reply set for it, whatever became of an
  // earlier request.
  server_->setDefaultReply(reply("", "HTTP/1.1 403 Forbidden"));
  std::string out = printed([&] { EXPECT_FALSE(token.login()); });
  // rfind with position 0 checks that the output starts with this line.
  EXPECT_EQ(out.rfind("(ERRO at 2023.11.14 22:13:20.000) rbacToken::tokenByLoc ex - ", 0), 0u) << out;
  EXPECT_EQ(server_->requests().size(), 1u);
  EXPECT_FALSE(holder.hasToken());

  server_->setDefaultReply(reply("{APP}"));
  out = printed([&] { EXPECT_TRUE(token.login()); });
  EXPECT_EQ(out.rfind("(INFO at 2023.11.14 22:13:20.000) RBAC token by location         Application: app name\n"
                      "               User: operator\n",
                      0),
            0u)
      << out;
  EXPECT_TRUE(holder.hasToken());
  EXPECT_EQ(ZavoSim::token(), appToken());
}

TEST_F(AppToken, TestFlagLogsInAtTheTestServers) {
  const struct {
    bool test;
    const char* host;
  } cases[] = {{false, "localhost:"}, {true, "127.0.0.1:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    // Restarting the server empties its request list, so requests()[0] is this case's login.
    restartServer();
    server_->setDefaultReply(reply("{APP}"));
    kivKivService service;
    rbacToken holder;
    ASSERT_TRUE(qelAppToken(&service, holder, "my app", c.test).login());
    holder.release();
    ASSERT_FALSE(server_->requests().empty());
    EXPECT_NE(server_->requests()[0].headers.find(std::string("Host: ") + c.host), std::string::npos)
        << server_->requests()[0].headers;
  }
}

// report prints nothing until mask bit 0x40 is set. Then it prints the summary, and the raw reply
// text must never appear.
TEST_F(AppToken, ReportShowsTheSummaryInTheTokenCategory) {
  server_->setDefaultReply(reply("{APP}"));
  kivKivService service;
  rbacToken holder;
  qelAppToken token(&service, holder, "my app", false);
  ASSERT_TRUE(token.login());
  EXPECT_EQ(printed([&] { token.report(); }), "");
  theRsrc.setArgs("-m 0x40");
  const std::string out = printed([&] { token.report(); });
  EXPECT_EQ(out.rfind("(INFO at 2023.11.14 22:13:20.000) RBAC tokenByLoc: \n        Application: app name\n", 0),
            0u)
      << out;
  EXPECT_EQ(out.find(replies_["APP"]), std::string::npos) << out;
}

// Waits in short real steps until the condition holds; false after 10 s.
template <class Condition>
bool eventually(Condition condition) {
  // 5000 steps of 2 ms make the 10 s. The check after the loop still counts a condition that came
  // true during the last sleep.
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

// RBAC is on with an application name and a registered connection D$P. TearDown removes the
// connections and puts the name back to "default", so later tests do not inherit them.
class TokenStartThreads : public TokenFixture {
 protected:
  void SetUp() override {
    TokenFixture::SetUp();
    s_Init = true;
    theRsrc.m_cfgUseRbac = true;
    theRsrc.m_cfgAppRbac = "my app";
    // The hardware service reaches the framework through this fixture's kiv_.
    service_.m_kivService = &kiv_;
    registerConnection("D", "P");
  }
  void TearDown() override {
    theConn.rm();
    theRsrc.m_cfgAppRbac = "default";
    TokenFixture::TearDown();
  }

  kivKivService kiv_;
  qelHWService service_;
};

// start must log in, hand the token to the library and start both token threads. stop must end
// both threads and drop the token, and every step leaves its line in the log.
TEST_F(TokenStartThreads, StartHandsTheTokenOverAndStopEndsBothThreads) {
  theRsrc.setArgs("-m 0x41");
  server_->setDefaultReply(reply("{APP}"));
  const std::string out = printed([&] {
    ASSERT_TRUE(service_.start());
    EXPECT_TRUE(service_.m_Rbac.hasToken());
    EXPECT_EQ(ZavoSim::token(), appToken());
    EXPECT_TRUE(service_.m_thrRbacToken.running());
    EXPECT_TRUE(service_.m_thrRbacUserToken.running());
    // The user-token thread scans on the driver's clock.
    theTokens.take(charList(valueText("D$P", tokenFor(3600))));
    PlatformClock::advance(1000);
    // The thread runs in real time, so the test polls rather than checking once.
    EXPECT_TRUE(eventually([] { return theTokens.size() == 0; }));
    service_.stop();
  });
  EXPECT_FALSE(service_.m_thrRbacToken.running());
  EXPECT_FALSE(service_.m_thrRbacUserToken.running());
  EXPECT_FALSE(service_.m_Rbac.hasToken());
  for (const char* line : {") RBAC token thread started: pid=", ") RBAC token by location         Application: ",
                           ") RBAC user token of D$P has been removed\n", ") RBAC token thread has been terminated\n",
                           ") RBAC user token thread started: pid=",
                           ") RBAC user token thread has been terminated\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_EQ(out.find(replies_["APP"]), std::string::npos) << out;
}

// Without a token start waits; a stop meanwhile ends the wait, the token
// thread's pause between logins and the start, which then fails.
TEST_F(TokenStartThreads, StopWhileWaitingForTheTokenFailsStart) {
  // A 403 answers every login, so start keeps waiting for a token.
  server_->setDefaultReply(reply("", "HTTP/1.1 403 Forbidden"));
  bool started = true;
  const std::string out = printed([&] {
    // start blocks while it waits, so it runs on its own thread.
    std::thread starting([&] { started = service_.start(); });
    // A request must reach the server before the stop, so that the stop falls inside the wait.
    EXPECT_TRUE(eventually([&] { return !server_->requests().empty(); }));
    s_Exit = true;
    // Setting s_Exit and then waking the waiters lets start and the token thread see the stop
    // during their waits.
    qelExitWait::wake();
    starting.join();
  });
  EXPECT_NE(out.find(") rbacToken::tokenByLoc ex - "), std::string::npos) << out;
  EXPECT_FALSE(started);
  EXPECT_FALSE(service_.m_thrRbacToken.running());
  EXPECT_FALSE(service_.m_thrRbacUserToken.running());
  // A start that fails leaves no thread running, the subscriber included.
  EXPECT_FALSE(service_.m_thrKivSubscriber.running());
}

}  // namespace
