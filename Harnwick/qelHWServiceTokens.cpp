// The two token threads: the application's login and report, and the scan
// that drops users' tokens past their end of life.
#include <string>

#include "ManLogLines.h"
#include "qelAppToken.h"
#include "qelDrvRsrce.h"
#include "qelExitWait.h"
#include "qelHWService.h"
#include "qelTokens.h"

namespace {

// A failed login is tried again after this long.
constexpr int32_t RELOGIN_MS = 10000;
// The token held is reported this often.
constexpr int32_t REPORT_MS = 10000;
// The users' tokens are scanned this often.
constexpr int32_t SCAN_MS = 50;

}  // namespace

void qelHWService::rbacToken(Thread* thread) {
  processInfo(ITYP_DEBUGINFO, "RBAC token thread started", true);
  kivKivService* service = *static_cast<kivKivService**>(thread->arg(0));
  qelAppToken token(service, *static_cast<::rbacToken*>(thread->arg(1)), static_cast<const char*>(thread->arg(2)),
                    *static_cast<const bool*>(thread->arg(3)));
  while (!s_Exit && !token.login()) qelExitWait::sleep(RELOGIN_MS);
  while (!s_Exit) {
    token.report();
    qelExitWait::sleep(REPORT_MS);
  }
  log(ITYP_DEBUGINFO, "RBAC token thread has been terminated", true);
}

void qelHWService::rbacUserToken(Thread*) {
  processInfo(ITYP_DEBUGINFO, "RBAC user token thread started", true);
  while (!s_Exit) {
    theTokens.removeExpired();
    qelExitWait::sleep(SCAN_MS);
  }
  log(ITYP_DEBUGINFO, "RBAC user token thread has been terminated", true);
}
