#ifndef COMMON_RBACLISTENER_H
#define COMMON_RBACLISTENER_H

#include "AuthenticationListener.h"

class kivKivService;
class rbacToken;

// The relogin service's listener: every renewed token goes into the holder and to the service.
class Listener : public RBAC::AuthenticationListener {
 public:
  Listener(kivKivService* service, rbacToken* holder) : m_kivService(service), m_rbacToken(holder) {}

  void authenticationDone(const RBAC::TokenClass& token) override;
  void authenticationError(const RBAC::AuthenticationFailure&) override {}
  void tokenExpired(const RBAC::TokenClass&) override {}

 private:
  kivKivService* m_kivService;
  rbacToken* m_rbacToken;
};

#endif
