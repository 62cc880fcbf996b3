/*
 * Keeps one shared token under a mutex and hands readers their own shared copy, so the relogin
 * thread's listener can replace it while they use it. Every login path runs through login, which
 * releases first, runs its steps and, on a library failure, releases again and throws rbacEx. The
 * accessors throw rbacEx without a token, except expired, validUntil and toString, which report it
 * as expired, as 0 or as empty text.
 */
#include "rbacToken.h"

#include <utility>

#include "AuthenticationFailure.h"
#include "LoginContext.h"
#include "ManClock.h"
#include "ReloginService.h"
#include "TokenClass.h"
#include "kivData.h"
#include "kivException.h"
#include "kivKivService.h"
#include "rbacCredentials.h"
#include "rbacListener.h"

namespace {

// A token expiring within this many seconds counts as expired.
const int32_t EXPIRY_MARGIN = 30;

// For example, noToken("getApp") gives "rbacToken::getApp ex - no RBAC token".
CharString noToken(const char* accessor) {
  return CharString("rbacToken::") + accessor + " ex - no RBAC token";
}

// The reference stays valid only as long as the caller's shared pointer keeps the token alive.
const RBAC::TokenClass& held(const std::shared_ptr<const RBAC::TokenClass>& token, const char* accessor) {
  if (!token) throw rbacEx(noToken(accessor));
  return *token;
}

CharString appOf(const std::shared_ptr<const RBAC::TokenClass>& token) {
  const std::string& name = held(token, "getApp").getApplicationName();
  if (name.empty()) throw rbacEx("rbacToken::getApp ex - unknown RBAC application");
  return CharString(name.c_str());
}

CharString userOf(const std::shared_ptr<const RBAC::TokenClass>& token) {
  const std::string& name = held(token, "getUser").getUserName();
  if (name.empty()) throw rbacEx("rbacToken::getUser ex - unknown RBAC user");
  return CharString(name.c_str());
}

// A separator goes before every role but the first, so the roles a and b give "a, b".
CharString rolesOf(const std::shared_ptr<const RBAC::TokenClass>& token) {
  const std::list<std::string>& roles = held(token, "getRoles").getRoles();
  if (roles.empty()) throw rbacEx("rbacToken::getRoles ex - no RBAC roles");
  std::string joined;
  for (const std::string& role : roles) {
    if (!joined.empty()) joined += ", ";
    joined += role;
  }
  return CharString(joined.c_str());
}

// The 0 for no token is what validUntil returns and what toString never reaches, since it checks
// for a token first.
time_t expirationOf(const std::shared_ptr<const RBAC::TokenClass>& token) {
  return token ? static_cast<time_t>(token->getExpirationTime()) : 0;
}

}  // namespace

rbacToken::rbacToken() = default;

rbacToken::rbacToken(const signed char* bytes, size_t count, int64_t eoflife)
    : m_Token(std::make_shared<const RBAC::TokenClass>(bytes, count)), m_eoflife(eoflife) {}

rbacToken::~rbacToken() {
  release();
}

// The pointer is copied under the lock, so the caller keeps this token even if install replaces it
// right after.
rbacToken::TokenRef rbacToken::current() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Token;
}

void rbacToken::install(TokenRef token) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Token = std::move(token);
}

void rbacToken::release() {
  // The relogin thread's listener takes the lock: stop it first, without holding the lock, so that
  // no renewal installs a token after the release nor calls a destroyed listener.
  m_Service.reset();
  // The listener goes after the service, which was built with a reference to it.
  m_Listener.reset();
  // install takes the lock itself, so this step must not run while the lock is held.
  install(nullptr);
  m_eoflife = 0;
}

// The release before the steps drops any earlier token and relogin service, so a failed login
// never leaves an old token behind. Exceptions of other types pass through without the second
// release.
void rbacToken::login(const char* prefix, const std::function<void()>& steps) {
  release();
  CharString message;
  try {
    steps();
    return;
  } catch (const RBAC::AuthenticationFailure& failure) {
    message = failure.getMessage().c_str();
  } catch (const kivNoPermission& ex) {
    message = ex.getMessage();
  } catch (const kivInternalException& ex) {
    message = ex.getMessage();
  }
  // Drops whatever the steps had already installed, for example a token installed before
  // setRBACToken threw.
  release();
  throw rbacEx(CharString(prefix) + message);
}

void rbacToken::tokenByLoc(kivKivService* service, const char* app, RBAC::Configuration conf) {
  // The token is installed before the service reads it through current, and the listener exists
  // before the relogin service that takes it by reference. The context is moved into that service,
  // so it must not be used afterwards.
  login("rbacToken::tokenByLoc ex - ", [&] {
    std::unique_ptr<RBAC::LoginContext> context(new RBAC::LoginContext(app, conf));
    context->login();
    install(context->getToken());
    service->setRBACToken(current()->getRbacServerResponse());
    m_Listener.reset(new Listener(service, this));
    m_Service.reset(new RBAC::ReloginService(std::move(context), *m_Listener, true));
  });
}

// A null user or password is passed on as empty text.
void rbacToken::tokenByUser(kivKivService* service, const char* app, const char* user, const char* passw) {
  login("rbacToken::tokenByUser ex - ", [&] {
    install(RBAC::LoginContext::login(app, user ? user : "", passw ? passw : ""));
    service->setRBACToken(current()->getRbacServerResponse());
  });
}

void rbacToken::tokenMasterByUser(kivKivService* service, const char* app, const char* user,
                                  const char* passw) {
  // The credentials reader hands over the user and password once, then wipes them. This path does
  // not call setRBACToken itself.
  login("rbacToken::tokenByUserMaster ex - ", [&] {
    std::unique_ptr<RBAC::LoginContext> context(new RBAC::LoginContext(app, RBAC::EXPLICIT));
    context->setCredentialsReader(std::unique_ptr<RBAC::CredentialsReader>(new Credentials(user, passw)));
    context->setUseMasterToken(true);
    context->setTokenLifetime(60);
    context->setSSOLifetime(512640);
    context->login();
    install(context->getToken());
    // The service gets its tokens from the listener, once the relogin service reports a login.
    m_Listener.reset(new Listener(service, this));
    m_Service.reset(new RBAC::ReloginService(std::move(context), *m_Listener, false));
  });
}

bool rbacToken::hasToken() const {
  return current() != nullptr;
}

// The token's own check decides with the 30 s margin, so a token expiring in 10 s already counts
// as expired.
bool rbacToken::expired() const {
  const TokenRef token = current();
  return !token || token->isTokenExpired(EXPIRY_MARGIN);
}

time_t rbacToken::validUntil() const {
  return expirationOf(current());
}

int64_t rbacToken::lifetime() const {
  return m_eoflife;
}

CharString rbacToken::getApp() const {
  return appOf(current());
}

CharString rbacToken::getUser() const {
  return userOf(current());
}

CharString rbacToken::getRoles() const {
  return rolesOf(current());
}

// The count is set before the copy is made, so a caller reading count sees the array's length; an
// empty response still yields an array that must be freed with delete[].
signed char* rbacToken::getToken(size_t& count) const {
  const TokenRef token = current();
  if (!token) throw rbacEx("No RBAC token");
  const RBAC::ByteVector& bytes = token->getRbacServerResponse();
  count = bytes.size();
  signed char* copy = new signed char[count];
  std::copy(bytes.begin(), bytes.end(), copy);
  return copy;
}

void rbacToken::putToken2Kiv(kivData& data) const {
  const TokenRef token = current();
  if (!token) return;
  const RBAC::ByteVector& bytes = token->getRbacServerResponse();
  try {
    // The size is narrowed to kivCount, and any kivException from the insert is swallowed here.
    data.insert(kivTag(), bytes.data(), static_cast<kivCount>(bytes.size()));
  } catch (const kivException&) {
    // A refused entry: the set goes out without the token and the device decides.
  }
}

// A missing application or user name still throws rbacEx; only a failure to list the roles is
// caught and printed as "no".
CharString rbacToken::toString() const {
  const TokenRef token = current();
  if (!token) return CharString();
  CharString text = CharString("        Application: ") + appOf(token) + "\n";
  text += CharString("               User: ") + userOf(token) + "\n";
  text +=
      CharString("    Expiration time: ") + timeStampText(static_cast<int64_t>(expirationOf(token)) * 1000);
  try {
    text += CharString("\n    Available roles: ") + rolesOf(token);
  } catch (const rbacEx&) {
    text += "\n    Available roles: no";
  }
  return text;
}
