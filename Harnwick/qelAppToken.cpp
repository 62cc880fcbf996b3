/*
 * Logs the application into the RBAC token holder by location, choosing the test or default
 * configuration, and logs the held token's summary; library exceptions turn into logged text
 * instead of escaping.
 */
#include "qelAppToken.h"

#include <optional>

#include "ExceptionRBAC.h"
#include "ManLogLines.h"
#include "qelDrvRsrce.h"
#include "qelFailure.h"

bool qelAppToken::login() {
  const RBAC::Configuration conf = m_Test ? RBAC::TEST_DEFAULT : RBAC::DEFAULT;
  const std::optional<CharString> failure = failureOf([this, conf] {
    try {
      m_Holder.tokenByLoc(m_Service, m_App.c_str(), conf);
    } catch (const RBAC::ExceptionRBAC& e) {
      // The library's exception is thrown again as rbacEx, carrying its message.
      throw rbacEx(e.getMessage().c_str());
    }
  });
  if (failure) {
    log(ETYP_ANY, *failure, true);
    return false;
  }
  logSummary(ITYP_DEBUGINFO, "RBAC token by location ");
  return true;
}

void qelAppToken::report() const {
  logSummary(ITYP_QELTOKEN, "RBAC tokenByLoc: \n");
}

void qelAppToken::logSummary(const mess& code, const char* head) const {
  // When the category is off, no summary is built.
  if (!ManLogDetail::passes(code)) return;
  try {
    log(code, CharString(head) + m_Holder.toString(), true);
  } catch (const rbacEx& e) {
    log(WTYP_ANY, e.mess(), true);
  }
}
