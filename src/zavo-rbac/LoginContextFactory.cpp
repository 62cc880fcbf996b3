/*
 * Maps each configuration and its test twin to one of three static factories. Each factory
 * describes its chain as an ordered list of module kind and option pairs, which createChain turns
 * into modules sharing the context's mediator. Every chain opens with a sufficient renew and
 * closes with a required renew.
 */
#include "LoginContextFactory.h"

#include <stdexcept>
#include <string>

namespace RBAC {

namespace {

enum ModuleKind { RENEW_MODULE, EXPLICIT_MODULE, LOCATION_MODULE };

ModuleChain createChain(LoginModuleMediator& mediator,
                        std::initializer_list<std::pair<ModuleKind, Option>> links) {
  ModuleChain chain;
  for (const auto& link : links) {
    std::unique_ptr<LoginModule> module;
    switch (link.first) {
      case RENEW_MODULE:
        module.reset(new RenewLoginModule(mediator));
        break;
      case EXPLICIT_MODULE:
        module.reset(new ExplicitLoginModule(mediator));
        break;
      case LOCATION_MODULE:
        module.reset(new LocationLoginModule(mediator));
        break;
    }
    chain.emplace_back(std::move(module), link.second);
  }
  return chain;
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
  // Reached only for a value that matches no case, such as one cast from an integer.
  throw std::invalid_argument("Unknown login configuration " + std::to_string(static_cast<int>(conf)));
}

ModuleChain ExplicitFactory::createModules(LoginModuleMediator& mediator) const {
  return createChain(
      mediator, {{RENEW_MODULE, O_SUFFICIENT}, {EXPLICIT_MODULE, O_REQUISITE}, {RENEW_MODULE, O_REQUIRED}});
}

ModuleChain DefaultFactory::createModules(LoginModuleMediator& mediator) const {
  // The location module returns false instead of throwing when the request fails, so its requisite
  // flag does not stop the chain and the explicit module is tried next; that one returns false
  // when no credentials reader is set.
  return createChain(mediator, {{RENEW_MODULE, O_SUFFICIENT},
                                {LOCATION_MODULE, O_REQUISITE},
                                {EXPLICIT_MODULE, O_REQUISITE},
                                {RENEW_MODULE, O_REQUIRED}});
}

ModuleChain LocationFactory::createModules(LoginModuleMediator& mediator) const {
  return createChain(
      mediator, {{RENEW_MODULE, O_SUFFICIENT}, {LOCATION_MODULE, O_REQUISITE}, {RENEW_MODULE, O_REQUIRED}});
}

}  // namespace RBAC
