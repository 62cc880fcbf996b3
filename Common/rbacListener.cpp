/*
 * Stores each renewed token in the holder, then hands its raw server response to the service.
 */
#include "rbacListener.h"

#include <memory>

#include "TokenClass.h"
#include "kivKivService.h"
#include "rbacToken.h"

void Listener::authenticationDone(const RBAC::TokenClass& token) {
  m_rbacToken->install(std::make_shared<const RBAC::TokenClass>(token));
  m_kivService->setRBACToken(token.getRbacServerResponse());
}
