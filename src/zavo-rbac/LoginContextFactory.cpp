#include "LoginContextFactory.h"

#include <stdexcept>
#include <string>

namespace RBAC {

namespace {

template <typename Module>
void add(ModuleChain& chain, LoginModuleMediator& mediator, Option option) {
  chain.emplace_back(std::unique_ptr<LoginModule>(new Module(mediator)), option);
}

}  // namespace

const LoginContextFactory& LoginContextFactory::forConfiguration(Configuration conf) {
  static const ExplicitFactory explicitFactory;
  static const DefaultFactory defaultFactory;
  static const LocationFactory locationFactory;
  switch (conf) {
    case EXPLICIT:
    case TEST_EXPLICIT:
      return explicitFactory;
    case DEFAULT:
    case TEST_DEFAULT:
      return defaultFactory;
    case LOCATION:
    case TEST_LOCATION:
      return locationFactory;
  }
  throw std::invalid_argument("Unknown login configuration " + std::to_string(static_cast<int>(conf)));
}

ModuleChain ExplicitFactory::createModules(LoginModuleMediator& mediator) const {
  ModuleChain chain;
  add<RenewLoginModule>(chain, mediator, O_SUFFICIENT);
  add<ExplicitLoginModule>(chain, mediator, O_REQUISITE);
  add<RenewLoginModule>(chain, mediator, O_REQUIRED);
  return chain;
}

ModuleChain DefaultFactory::createModules(LoginModuleMediator& mediator) const {
  ModuleChain chain;
  add<RenewLoginModule>(chain, mediator, O_SUFFICIENT);
  add<LocationLoginModule>(chain, mediator, O_REQUISITE);
  add<ExplicitLoginModule>(chain, mediator, O_REQUISITE);
  add<RenewLoginModule>(chain, mediator, O_REQUIRED);
  return chain;
}

ModuleChain LocationFactory::createModules(LoginModuleMediator& mediator) const {
  ModuleChain chain;
  add<RenewLoginModule>(chain, mediator, O_SUFFICIENT);
  add<LocationLoginModule>(chain, mediator, O_REQUISITE);
  add<RenewLoginModule>(chain, mediator, O_REQUIRED);
  return chain;
}

}  // namespace RBAC
