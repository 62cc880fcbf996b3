#ifndef ZAVO_RBAC_LOGINMODULE_H
#define ZAVO_RBAC_LOGINMODULE_H

#include "CurlWrapper.h"
#include "LoginModuleMediator.h"

namespace RBAC {

// One way of getting a token; the modules of a context share its mediator.
class LoginModule {
 public:
  explicit LoginModule(LoginModuleMediator& mediator) : mediator_(mediator) {}
  virtual ~LoginModule() = default;
  LoginModule(const LoginModule&) = delete;
  LoginModule& operator=(const LoginModule&) = delete;

  // True when this module got a token or one is there already; false when it does not apply.
  // Throws AuthenticationFailure.
  virtual bool login() = 0;

 protected:
  // Completes the form, sends it to the servers and stores the token of the answer.
  void getAndSaveToken(CurlWrapper::RequestForm& form);
  // Traces and answers whether a valid application token, or else a valid master token, is held.
  bool tokenAlreadyHeld(const char* module, const char* masterWording) const;

  LoginModuleMediator& mediator_;
};

// Renews the master token, or the application token while its renewal time lasts.
class RenewLoginModule : public LoginModule {
 public:
  using LoginModule::LoginModule;
  bool login() override;
};

// Logs in with the user name and password of the credentials reader.
class ExplicitLoginModule : public LoginModule {
 public:
  using LoginModule::LoginModule;
  bool login() override;
};

// Logs in by the client's location.
class LocationLoginModule : public LoginModule {
 public:
  using LoginModule::LoginModule;
  bool login() override;
};

}  // namespace RBAC

#endif
