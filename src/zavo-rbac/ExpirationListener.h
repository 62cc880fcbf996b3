#ifndef ZAVO_RBAC_EXPIRATIONLISTENER_H
#define ZAVO_RBAC_EXPIRATIONLISTENER_H

namespace RBAC {

class TokenClass;

// Told on the checker thread when a token it registered for expires.
class ExpirationListener {
 public:
  virtual void tokenExpired(const TokenClass& token) = 0;
  virtual ~ExpirationListener() = default;
};

}  // namespace RBAC

#endif
