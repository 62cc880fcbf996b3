#ifndef COMMON_RBACTOKEN_H
#define COMMON_RBACTOKEN_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>

#include "CharString.hxx"
#include "Configuration.h"
#include "ManCommon.h"

namespace RBAC {
class AuthenticationListener;
class ReloginService;
class TokenClass;
}  // namespace RBAC

class kivData;
class kivKivService;

// Holds one access token of the driver: the application's own, logged in and kept fresh by a
// relogin service, or a user's, made from its bytes. Failures are rbacEx.
class rbacToken {
 public:
  rbacToken();
  // A user's token from its raw bytes, living until eoflife (ms on the steady clock).
  rbacToken(const signed char* bytes, size_t count, int64_t eoflife);
  virtual ~rbacToken();
  rbacToken(const rbacToken&) = delete;
  rbacToken& operator=(const rbacToken&) = delete;

  // Stops the relogin service (waiting for its thread), then drops the listener and the token.
  void release();

  // Login by location; hands the token to the service and keeps it renewed.
  void tokenByLoc(kivKivService* service, const char* app, RBAC::Configuration conf);
  // One explicit login, handed to the service, not renewed.
  void tokenByUser(kivKivService* service, const char* app, const char* user, const char* passw);
  // Explicit login for a master token; the service gets the tokens of its relogin service.
  void tokenMasterByUser(kivKivService* service, const char* app, const char* user, const char* passw);

  bool hasToken() const;
  // True without a token, or when it expires within 30 s or did not verify.
  bool expired() const;
  // Seconds since the epoch; 0 without a token.
  time_t validUntil() const;
  int64_t lifetime() const;
  CharString getApp() const;
  CharString getUser() const;
  // The roles joined with ", ".
  CharString getRoles() const;
  // A copy of the raw bytes, owned by the caller (array delete).
  signed char* getToken(size_t& count) const;

  static const char* kivTag() { return "_rbac.fullToken"; }
  // Copies the raw bytes into the data set under kivTag; nothing without a token or when refused.
  void putToken2Kiv(kivData& data) const;
  // Application, user, expiration and roles; empty without a token.
  CharString toString() const;

 private:
  friend class Listener;
  typedef std::shared_ptr<const RBAC::TokenClass> TokenRef;

  // The token held, shared so that a reader keeps it while a renewal replaces it.
  TokenRef current() const;
  void install(TokenRef token);
  // Runs the login steps after a release; a failure releases again and becomes rbacEx with the prefix.
  void login(const char* prefix, const std::function<void()>& steps);

  mutable std::mutex m_Mutex;  // guards m_Token
  TokenRef m_Token;
  std::unique_ptr<RBAC::ReloginService> m_Service;
  std::unique_ptr<RBAC::AuthenticationListener> m_Listener;
  int64_t m_eoflife = 0;
};

#endif
