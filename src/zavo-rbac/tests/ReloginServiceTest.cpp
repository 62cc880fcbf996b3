/*
 * Runs ReloginService against a scripted HTTPS test server and records what it reports to an
 * AuthenticationListener. Each service takes a LoginContext and checks its token every period on
 * its own thread. The tests move fakeNow to bring a token near expiry or past it, and they wait on
 * the listener for a count of events before the service leaves scope. Destruction must end the
 * service promptly, even during an hour-long wait or a transfer to a server that never answers. An
 * exception thrown by a check must not stop later checks.
 */
#include "ReloginService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "LoginFixture.h"
#include "ServerSettings.h"

namespace RBAC {
namespace {

using Testing::LogCapture;
using Testing::LoginFixture;

// Records the service's reports as "done <expiry>", "expired <expiry>" and "error <text>".
class RecordingListener : public AuthenticationListener {
 public:
  // The event is recorded before the throw, so it still appears in events() while the service sees
  // the listener fail.
  void authenticationDone(const TokenClass& token) override {
    record("done " + std::to_string(token.getExpirationTime()));
    if (throwOnDone_) {
      // Cleared before throwing, so only the first done event throws.
      throwOnDone_ = false;
      throw std::runtime_error("listener out of order");
    }
  }
  void authenticationError(const AuthenticationFailure& failure) override {
    record("error " + failure.getMessage());
  }
  void tokenExpired(const TokenClass& token) override {
    record("expired " + std::to_string(token.getExpirationTime()));
  }

  // Returns false after 30 seconds without enough events, so a stuck service fails the ASSERT
  // instead of hanging the test. The predicate also covers events that were recorded before the
  // wait began.
  bool waitForEvents(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return events_.size() >= count; });
  }
  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  void throwOnFirstDone() { throwOnDone_ = true; }

 private:
  // Notifies while holding the lock, so every waiter rechecks the count it needs.
  void record(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  // Atomic because the test thread arms it and the service's thread reads and clears it.
  std::atomic<bool> throwOnDone_{false};
};

class ReloginServiceThreads : public LoginFixture {
 protected:
  // Scripts the token reply and logs a LOCATION context in on the test thread, so the service
  // starts with a token already present.
  std::unique_ptr<LoginContext> loggedInContext(const std::string& tokenReply) {
    server_->script(reply(tokenReply));
    std::unique_ptr<LoginContext> context(new LoginContext("app", LOCATION));
    context->login();
    return context;
  }

  // Five milliseconds between checks, so a change of fakeNow is seen almost at once.
  const std::chrono::milliseconds shortPeriod_{5};
  RecordingListener listener_;
};

// The {RENEWABLE} reply gives the token ending at NOW + 100, and {APP} gives the one ending at NOW
// + 3600.
TEST_F(ReloginServiceThreads, TokenNearExpiryIsRenewed) {
  std::unique_ptr<LoginContext> context = loggedInContext("{RENEWABLE}");
  server_->script(reply("{APP}"));
  const std::string soon = std::to_string(NOW + 100);
  const std::string later = std::to_string(NOW + 3600);
  {
    ReloginService service(std::move(context), listener_, true, shortPeriod_);
    // The first check hands over the caller's own token without a request.
    ASSERT_TRUE(listener_.waitForEvents(1));
    // Only the login made by loggedInContext has reached the server so far.
    EXPECT_EQ(1u, server_->requests().size());
    // 41 seconds on, the NOW + 100 token has 59 seconds left. The service reports it as expired
    // and logs in again, receiving the NOW + 3600 token.
    fakeNow = NOW + 41;
    ASSERT_TRUE(listener_.waitForEvents(3));
  }
  EXPECT_EQ(std::vector<std::string>({"done " + soon, "expired " + soon, "done " + later}),
            listener_.events());
  // The context was logged out before the relogin, so the renewable token was not used.
  const std::vector<Testing::HttpsTestServer::Request> requests = server_->requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(expand("AccountName={account}&Application=app&TokenFormat=TEXT"), requests[1].body);
}

// Every request is refused with 403, so each check of the EXPLICIT context fails and is reported,
// and the next check tries again.
TEST_F(ReloginServiceThreads, FailedLoginsAreReportedAndRetried) {
  server_->setDefaultReply({"HTTP/1.1 403 Forbidden", ""});
  {
    ReloginService service(std::unique_ptr<LoginContext>(new LoginContext("app", EXPLICIT)), listener_, false,
                           shortPeriod_);
    ASSERT_TRUE(listener_.waitForEvents(2));
  }
  const std::string noReader =
      "error Authentication failure: Unable to authenticate (location is not trusted?)";
  EXPECT_EQ(noReader, listener_.events()[0]);
  EXPECT_EQ(noReader, listener_.events()[1]);

  // A token that expired stays with the service: every check reports it and tries again.
  RecordingListener listener;
  std::unique_ptr<LoginContext> context = loggedInContext("{RENEWABLE}");
  {
    ReloginService service(std::move(context), listener, false, shortPeriod_);
    ASSERT_TRUE(listener.waitForEvents(1));
    // NOW + 200 is past the NOW + 100 expiry. Each later check reports the expiry and then the
    // refused login, so events 1 to 4 come in pairs.
    fakeNow = NOW + 200;
    ASSERT_TRUE(listener.waitForEvents(5));
  }
  const std::vector<std::string> events = listener.events();
  const std::string expired = "expired " + std::to_string(NOW + 100);
  EXPECT_EQ(expired, events[1]);
  // The location login's own failure is only a warning.
  const std::string untrusted =
      "error Authentication failure: Unable to authenticate (location is not trusted?)";
  EXPECT_EQ(untrusted, events[2]);
  EXPECT_EQ(expired, events[3]);
  EXPECT_EQ(untrusted, events[4]);
}

// Each round restarts the server and resets the clock. The listener throws on the first done
// event, and the check must log that exception and keep running, so that the expiry check at NOW +
// 100 can log in again.
TEST_F(ReloginServiceThreads, ThreadSurvivesAnyExceptionOfACheck) {
  // Also when the error line about it cannot be written.
  for (const bool logFails : {false, true}) {
    SCOPED_TRACE(logFails ? "failing log" : "working log");
    restartServer();
    fakeNow = NOW;
    LogCapture log(Zavo::Log::Level::LL_ERROR);
    std::unique_ptr<Testing::FailingErrorLog> failingLog(logFails ? new Testing::FailingErrorLog : nullptr);
    RecordingListener listener;
    listener.throwOnFirstDone();
    server_->script(reply("{RENEWABLE}"));
    server_->script(reply("{APP}"));
    {
      ReloginService service(std::unique_ptr<LoginContext>(new LoginContext("app", LOCATION)), listener, true,
                             shortPeriod_);
      ASSERT_TRUE(listener.waitForEvents(1));
      fakeNow = NOW + 100;
      ASSERT_TRUE(listener.waitForEvents(3));
    }
    // The third event is the relogin after the expiry, which shows that checks went on after the
    // exception.
    EXPECT_EQ("done " + std::to_string(NOW + 3600), listener.events()[2]);
    // In both rounds the capture holds exactly this one error line.
    EXPECT_EQ(std::vector<std::string>({"Relogin check failed: listener out of order"}),
              log.texts(Zavo::Log::Level::LL_ERROR));
  }
}

// The first check runs when the service starts, not after a default period, so the one event
// arrives without waiting.
TEST_F(ReloginServiceThreads, RunsWithTheDefaultPeriod) {
  // As the driver's token holder creates it.
  std::unique_ptr<LoginContext> context = loggedInContext("{APP}");
  {
    ReloginService service(std::move(context), listener_, false);
    ASSERT_TRUE(listener_.waitForEvents(1));
  }
  EXPECT_EQ(std::vector<std::string>({"done " + std::to_string(NOW + 3600)}), listener_.events());
}

// The server accepts connections but never answers. Hour-long time-outs leave the destructor as
// the only way to end the transfer.
TEST_F(ReloginServiceThreads, DestructionEndsALoginToASilentServer) {
  restartServer(Testing::HttpsTestServer::SILENT);
  // Long enough that the test would hang if the destruction waited for the time-outs.
  ServerSettings settings = ServerSettings::get();
  settings.connectTimeoutMs = 3600000;
  settings.transferTimeoutMs = 3600000;
  ServerSettings::set(settings);
  LogCapture log(Zavo::Log::Level::LL_WARNING);
  {
    ReloginService service(std::unique_ptr<LoginContext>(new LoginContext("app", LOCATION)), listener_, false,
                           std::chrono::hours(1));
    while (server_->connections() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The transfer under way was aborted, and no further request was made.
  const std::string url = "https://localhost:" + std::to_string(server_->port()) + "/rba/";
  // The aborted transfer is logged as a failed request, and then the location login gives up.
  EXPECT_EQ(std::vector<std::string>({"Request to the server " + url + " failed with code 42",
                                      "Location login: Can't send request to any of specified servers"}),
            log.texts(Zavo::Log::Level::LL_WARNING));
  // A single connection shows that nothing was retried after the abort.
  EXPECT_EQ(1u, server_->connections());
}

TEST_F(ReloginServiceThreads, DestructionEndsTheWaitAtOnce) {
  std::unique_ptr<LoginContext> context = loggedInContext("{APP}");
  LogCapture log;
  {
    // A wait of an hour: the test would time out if the destructor waited for it.
    ReloginService service(std::move(context), listener_, true, std::chrono::hours(1));
    ASSERT_TRUE(listener_.waitForEvents(1));
  }
  EXPECT_EQ(std::vector<std::string>({"done " + std::to_string(NOW + 3600)}), listener_.events());
  std::vector<std::string> traces;
  // Keeps only lines from the service's own logger.
  for (const LogCapture::Line& line : log.lines()) {
    if (line.logger == "zavo.rbac.ReloginService.cpp") traces.push_back(line.text);
  }
  // The trace of one check and nothing after it shows that destruction did not wait out the hour.
  EXPECT_EQ(std::vector<std::string>(
                {"Checking for token expiration...", "No token. Try to login...", "Login successful..."}),
            traces);
}

}  // namespace
}  // namespace RBAC
