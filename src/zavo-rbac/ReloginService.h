#ifndef ZAVO_RBAC_RELOGINSERVICE_H
#define ZAVO_RBAC_RELOGINSERVICE_H

#include <chrono>
#include <cstdint>
#include <memory>

#include "AuthenticationListener.h"
#include "LoginContext.h"
#include "TokenClass.h"

namespace RBAC {

class ReloginThread;

// Keeps an application logged in: checks the context's token on a thread of its own and logs in again
// shortly before it expires, telling the listener of every outcome on that thread.
class ReloginService {
 public:
  static constexpr int32_t CHECK_PERIOD = 30;          // seconds between two checks
  static constexpr int32_t EXPIRATION_TIME_FRAME = 60;  // relogin this many seconds before expiry

  // Takes the context over and starts the thread, whose first check runs at once. The listener must
  // outlive the service. checkPeriod other than CHECK_PERIOD is for tests.
  ReloginService(std::unique_ptr<LoginContext> context, AuthenticationListener& listener, bool clearCache,
                 std::chrono::milliseconds checkPeriod = std::chrono::seconds(CHECK_PERIOD));
  // Stops the thread at once, also during its wait, then logs out.
  virtual ~ReloginService();
  ReloginService(const ReloginService&) = delete;
  ReloginService& operator=(const ReloginService&) = delete;

  void onTimer();
  void login();
  void logout();

 private:
  std::unique_ptr<LoginContext> context_;
  AuthenticationListener& listener_;
  std::unique_ptr<TokenClass> token_;
  bool clearCache_;
  std::unique_ptr<ReloginThread> reloginThread_;
};

}  // namespace RBAC

#endif
