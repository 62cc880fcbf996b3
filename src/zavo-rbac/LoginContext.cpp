/*
 * Builds a mediator on the test or work server list, fills the module chain from the
 * configuration's factory, and runs that chain on login. A module's AuthenticationFailure ends the
 * login only for requisite or required modules, and a sufficient module's success stops the chain.
 * Login needs at least one success and a valid application token at the end; otherwise the
 * application token is dropped and the failure rethrown.
 */
#include "LoginContext.h"

#include "LoginContextFactory.h"
#include "LoginModuleMediator.h"
#include "ProxyCredentialsReader.h"
#include "RbacLog.h"
#include "ServerSettings.h"

namespace RBAC {

namespace {

RBAC_UNIT_LOGGER();

// Every value at or above TEST_EXPLICIT counts as a test configuration, so the enumeration's order
// picks the server list.
bool isTestConfiguration(Configuration conf) {
  return conf >= TEST_EXPLICIT;
}

}  // namespace

LoginContext::LoginContext(const std::string& application, Configuration conf)
    : mediator_(
          new LoginModuleMediator(application, isTestConfiguration(conf) ? testServers() : workServers())) {
  // The modules keep a reference to the mediator, so it is built in the initializer list before
  // this runs; an unknown configuration throws here.
  modules_ = LoginContextFactory::forConfiguration(conf).createModules(*mediator_);
}

LoginContext::~LoginContext() {
  logout(true);
}

void LoginContext::login() {
  RBAC_TRACE("Trying to login...");
  try {
    bool success = false;
    for (const auto& module : modules_) {
      bool done = false;
      try {
        // Explicit chain example: the first renew returns false when nothing is renewable, the
        // explicit module stores a master token when one was requested, and the closing renew
        // turns it into an application token.
        done = module.first->login();
      } catch (const AuthenticationFailure&) {
        if (module.second == O_REQUISITE || module.second == O_REQUIRED) throw;
        continue;
      }
      if (done) {
        success = true;
        if (module.second == O_SUFFICIENT) break;
      }
    }
    if (!success)
      throw AuthenticationFailure(
          "Authentication failure: Unable to authenticate (location is not trusted?)");
    // A module can succeed and still leave only a master token.
    if (!mediator_->isValidTokenExists())
      throw AuthenticationFailure("Authentication failure: Token was not obtained");
    RBAC_TRACE("Login completed successfully");
  } catch (...) {
    RBAC_TRACE("Login failed");
    // The master token is kept so a later login can renew it.
    logout(false);
    throw;
  }
}

void LoginContext::logout(bool clearCache) {
  mediator_->logout(clearCache);
}

std::unique_ptr<TokenClass> LoginContext::getToken() const {
  const TokenClass* token = mediator_->getToken();
  return std::unique_ptr<TokenClass>(token != nullptr ? new TokenClass(*token) : nullptr);
}

void LoginContext::setCredentialsReader(std::unique_ptr<CredentialsReader> reader) {
  mediator_->setCredentialsReader(std::move(reader));
}

void LoginContext::setRolePicker(std::unique_ptr<RolePicker> rolePicker) {
  mediator_->setRolePicker(std::move(rolePicker));
}

void LoginContext::setUseMasterToken(bool useMasterToken) {
  mediator_->setUseMasterToken(useMasterToken);
}

bool LoginContext::isUseMasterToken() const {
  return mediator_->isUseMasterToken();
}

void LoginContext::setTokenLifetime(int32_t lifetime) {
  mediator_->setTokenLifetime(lifetime);
}

int32_t LoginContext::getTokenLifetime() const {
  return mediator_->getTokenLifetime();
}

void LoginContext::setSSOLifetime(int32_t lifetime) {
  mediator_->setSSOLifetime(lifetime);
}

int32_t LoginContext::getSSOLifetime() const {
  return mediator_->getSSOLifetime();
}

std::unique_ptr<TokenClass> LoginContext::login(const std::string& application, const std::string& userName,
                                                const std::string& password) {
  LoginContext context(application, EXPLICIT);
  context.setCredentialsReader(
      std::unique_ptr<CredentialsReader>(new ProxyCredentialsReader(userName, password)));
  context.login();
  // The copy outlives the context, whose destructor logs out and clears both tokens.
  return context.getToken();
}

}  // namespace RBAC
