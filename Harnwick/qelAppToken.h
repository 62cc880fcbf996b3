#ifndef HARNWICK_QELAPPTOKEN_H
#define HARNWICK_QELAPPTOKEN_H

#include <string>
#include <utility>

#include "ManLogLines.h"
#include "rbacToken.h"

class kivKivService;

// The work of the application-token thread, step by step, so that the steps
// run without the thread: the login by location into the service's holder,
// then the periodic report of the token held.
class qelAppToken {
 public:
  // With `test`, the login goes to the test servers.
  qelAppToken(kivKivService* service, ::rbacToken& holder, std::string app, bool test)
      : m_Service(service), m_Holder(holder), m_App(std::move(app)), m_Test(test) {}

  // Logs in and reports the token; a failure is logged at error level with
  // its text. True when the holder has its token.
  bool login();
  // The holder's summary, when the token category is on.
  void report() const;

 private:
  // When the kind passes, logs the head and the holder's summary in it; a
  // summary that cannot be made is a warning with its text.
  void logSummary(const mess& code, const char* head) const;

  kivKivService* m_Service;
  ::rbacToken& m_Holder;
  const std::string m_App;
  const bool m_Test;
};

#endif
