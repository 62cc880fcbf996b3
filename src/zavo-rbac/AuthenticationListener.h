#ifndef ZAVO_RBAC_AUTHENTICATIONLISTENER_H
#define ZAVO_RBAC_AUTHENTICATIONLISTENER_H

#include "AuthenticationFailure.h"

namespace RBAC {

class TokenClass;

// Told by the relogin service, on its own thread, of every login and expiry.
class AuthenticationListener {
 public:
  virtual void authenticationDone(const TokenClass& token) = 0;
  virtual void authenticationError(const AuthenticationFailure& failure) = 0;
  virtual void tokenExpired(const TokenClass& token) = 0;
  virtual ~AuthenticationListener() = default;
};

}  // namespace RBAC

#endif
