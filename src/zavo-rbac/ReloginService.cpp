#include "ReloginService.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "CurlWrapper.h"
#include "ExceptionRBAC.h"
#include "RbacLog.h"

namespace RBAC {

namespace {

RBAC_UNIT_LOGGER();

// The text of whatever a check threw.
std::string describeCurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (const AuthenticationFailure& e) {
    return e.getMessage();
  } catch (const ExceptionRBAC& e) {
    return e.getMessage();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

// Runs the service's check at once and then every period until told to stop.
class ReloginThread {
 public:
  ReloginThread(ReloginService& service, std::chrono::milliseconds period)
      : service_(service), period_(period), thread_([this] { run(); }) {}

  ~ReloginThread() {
    {
      std::lock_guard<std::mutex> lock(termMutex_);
      terminate_ = true;
      termCondition_.notify_all();
    }
    thread_.join();
  }

 private:
  void run() {
    // A login under way when the service stops ends within about a second.
    const CurlWrapper::StopScope stopScope(terminate_);
    std::unique_lock<std::mutex> lock(termMutex_);
    while (!terminate_) {
      lock.unlock();
      // The thread never dies: a failed check is reported and the next one comes a period later.
      try {
        service_.onTimer();
      } catch (...) {
        RBAC_ERROR_NOTHROW("Relogin check failed: %s", describeCurrentException().c_str());
      }
      lock.lock();
      termCondition_.wait_for(lock, period_, [this] { return terminate_.load(); });
    }
  }

  ReloginService& service_;
  const std::chrono::milliseconds period_;
  // Set under termMutex_; read without it by the login's transfer.
  std::atomic<bool> terminate_{false};
  std::mutex termMutex_;
  std::condition_variable termCondition_;
  std::thread thread_;
};

ReloginService::ReloginService(std::unique_ptr<LoginContext> context, AuthenticationListener& listener,
                               bool clearCache, std::chrono::milliseconds checkPeriod)
    : context_(std::move(context)), listener_(listener), clearCache_(clearCache) {
  reloginThread_.reset(new ReloginThread(*this, checkPeriod));
}

ReloginService::~ReloginService() {
  reloginThread_.reset();
  logout();
}

void ReloginService::onTimer() {
  RBAC_TRACE("Checking for token expiration...");
  if (!token_) {
    RBAC_TRACE("No token. Try to login...");
    login();
  } else if (token_->isTokenExpired(EXPIRATION_TIME_FRAME)) {
    RBAC_TRACE("Token expired. Try to logout & login...");
    listener_.tokenExpired(*token_);
    logout();
    login();
  }
}

void ReloginService::login() {
  try {
    context_->login();
    // A login that returns holds a valid token.
    token_ = context_->getToken();
    listener_.authenticationDone(*token_);
    RBAC_TRACE("Login successful...");
  } catch (const AuthenticationFailure& failure) {
    RBAC_TRACE("Login failed...");
    listener_.authenticationError(failure);
  }
}

void ReloginService::logout() {
  context_->logout(clearCache_);
}

}  // namespace RBAC
