#ifndef ZAVO_RBAC_LOGINCONTEXTFACTORY_H
#define ZAVO_RBAC_LOGINCONTEXTFACTORY_H

#include <memory>
#include <utility>
#include <vector>

#include "Configuration.h"
#include "LoginModule.h"

namespace RBAC {

typedef std::vector<std::pair<std::unique_ptr<LoginModule>, Option>> ModuleChain;

// Builds the chain of login modules of one configuration.
class LoginContextFactory {
 public:
  virtual ~LoginContextFactory() = default;
  virtual ModuleChain createModules(LoginModuleMediator& mediator) const = 0;

  // The factory of the configuration's chain; throws std::invalid_argument for a value outside the
  // enumeration.
  static const LoginContextFactory& forConfiguration(Configuration conf);
};

class ExplicitFactory : public LoginContextFactory {
 public:
  ModuleChain createModules(LoginModuleMediator& mediator) const override;
};

class DefaultFactory : public LoginContextFactory {
 public:
  ModuleChain createModules(LoginModuleMediator& mediator) const override;
};

class LocationFactory : public LoginContextFactory {
 public:
  ModuleChain createModules(LoginModuleMediator& mediator) const override;
};

}  // namespace RBAC

#endif
