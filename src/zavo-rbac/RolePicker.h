#ifndef ZAVO_RBAC_ROLEPICKER_H
#define ZAVO_RBAC_ROLEPICKER_H

#include <cstdint>
#include <list>
#include <string>

namespace RBAC {

// Chooses the roles to ask for when a token is renewed, from the roles the token offers.
class RolePicker {
 public:
  // rolesLifetime runs parallel to rolesHint; the result value is not used.
  virtual bool pickRoles(const std::list<std::string>& rolesHint, const std::list<int32_t>& rolesLifetime,
                         std::list<std::string>& roles) = 0;
  virtual ~RolePicker() = default;
};

}  // namespace RBAC

#endif
