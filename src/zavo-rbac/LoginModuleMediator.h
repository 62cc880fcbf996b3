#ifndef ZAVO_RBAC_LOGINMODULEMEDIATOR_H
#define ZAVO_RBAC_LOGINMODULEMEDIATOR_H

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "CredentialsReader.h"
#include "RolePicker.h"
#include "TokenClass.h"

namespace RBAC {

// The state that the login modules of one context share: the tokens held, the servers and the settings.
class LoginModuleMediator {
 public:
  static const int32_t DEFAULT_TOKEN_LIFETIME = 480;
  static const int32_t DEFAULT_SSO_LIFETIME = 1440;

  LoginModuleMediator(const std::string& application, const std::list<std::string>& servers);
  LoginModuleMediator(const LoginModuleMediator&) = delete;
  LoginModuleMediator& operator=(const LoginModuleMediator&) = delete;

  const std::string& getApplication() const { return application_; }
  const std::list<std::string>& getServers() const { return servers_; }

  CredentialsReader* getCredentialsReader() const { return reader_.get(); }
  void setCredentialsReader(std::unique_ptr<CredentialsReader> reader) { reader_ = std::move(reader); }
  RolePicker* getRolePicker() const { return rolePicker_.get(); }
  void setRolePicker(std::unique_ptr<RolePicker> rolePicker) { rolePicker_ = std::move(rolePicker); }

  // The application token and the master token; either may be absent.
  const TokenClass* getToken() const { return token_.get(); }
  const TokenClass* getMasterToken() const { return masterToken_.get(); }
  // Stores a token received from the servers in its place by type.
  void saveToken(std::unique_ptr<TokenClass> token);
  // Drops the application token, with clearCache also the master token.
  void logout(bool clearCache);

  void setUseMasterToken(bool useMasterToken) { useMasterToken_ = useMasterToken; }
  // A role picker needs a master token to renew from.
  bool isUseMasterToken() const { return useMasterToken_ || rolePicker_ != nullptr; }
  int32_t getTokenLifetime() const { return tokenLifetime_; }
  void setTokenLifetime(int32_t lifetime) { tokenLifetime_ = lifetime; }
  int32_t getSSOLifetime() const { return ssoLifetime_; }
  void setSSOLifetime(int32_t lifetime) { ssoLifetime_ = lifetime; }

  bool isValidTokenExists() const;
  bool isMasterTokenExists() const;
  // The master token when valid, else the application token while its renewal time lasts; else null.
  const TokenClass* findRenewableToken() const;

 private:
  std::string application_;
  std::unique_ptr<CredentialsReader> reader_;
  std::unique_ptr<RolePicker> rolePicker_;
  std::unique_ptr<TokenClass> token_;
  std::unique_ptr<TokenClass> masterToken_;
  std::list<std::string> servers_;
  bool useMasterToken_ = false;
  int32_t tokenLifetime_ = DEFAULT_TOKEN_LIFETIME;
  int32_t ssoLifetime_ = DEFAULT_SSO_LIFETIME;
};

}  // namespace RBAC

#endif
