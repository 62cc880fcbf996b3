#ifndef ZAVO_RBAC_LOGINCONTEXT_H
#define ZAVO_RBAC_LOGINCONTEXT_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AuthenticationFailure.h"
#include "Configuration.h"
#include "CredentialsReader.h"
#include "RolePicker.h"
#include "TokenClass.h"

namespace RBAC {

class LoginModule;
class LoginModuleMediator;

// Obtains an application token from the access-control servers through a chain of login modules.
// One thread at a time may use a context.
class LoginContext {
 public:
  // Throws std::invalid_argument for a configuration outside the enumeration.
  LoginContext(const std::string& application, Configuration conf);
  virtual ~LoginContext();
  LoginContext(const LoginContext&) = delete;
  LoginContext& operator=(const LoginContext&) = delete;

  // Returns when a valid application token is held; else throws AuthenticationFailure.
  void login();
  // Drops the application token; with clearCache also the master token.
  void logout(bool clearCache);
  // A copy of the application token (even an expired one), or null.
  std::unique_ptr<TokenClass> getToken() const;

  void setCredentialsReader(std::unique_ptr<CredentialsReader> reader);
  void setRolePicker(std::unique_ptr<RolePicker> rolePicker);
  void setUseMasterToken(bool useMasterToken);
  bool isUseMasterToken() const;
  void setTokenLifetime(int32_t lifetime);
  int32_t getTokenLifetime() const;
  void setSSOLifetime(int32_t lifetime);
  int32_t getSSOLifetime() const;

  // One explicit login with the user name and password; the caller owns the token.
  static std::unique_ptr<TokenClass> login(const std::string& application, const std::string& userName,
                                           const std::string& password);

 private:
  std::vector<std::pair<std::unique_ptr<LoginModule>, Option>> modules_;
  std::unique_ptr<LoginModuleMediator> mediator_;
};

}  // namespace RBAC

#endif
