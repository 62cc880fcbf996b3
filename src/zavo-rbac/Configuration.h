#ifndef ZAVO_RBAC_CONFIGURATION_H
#define ZAVO_RBAC_CONFIGURATION_H

namespace RBAC {

// The value modulo 3 picks the chain of login modules; the TEST_ values use the test server.
enum Configuration {
  EXPLICIT = 0,
  DEFAULT = 1,
  LOCATION = 2,
  TEST_EXPLICIT = 3,
  TEST_DEFAULT = 4,
  TEST_LOCATION = 5
};

// How a module's outcome counts in the chain.
enum Option { O_REQUIRED = 0, O_REQUISITE = 1, O_SUFFICIENT = 2, O_OPTIONAL = 3 };

}  // namespace RBAC

#endif
