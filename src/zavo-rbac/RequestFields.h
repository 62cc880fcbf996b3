/*
 * Gathers, as constexpr C-string members of one struct, the field names that a login request is
 * built from, so the names are spelled in a single place.
 */
#ifndef ZAVO_RBAC_REQUESTFIELDS_H
#define ZAVO_RBAC_REQUESTFIELDS_H

namespace RBAC {

// Names of the login form's fields.
struct RequestFields {
  static constexpr const char* APPLICATION = "Application";
  static constexpr const char* TOKEN_FORMAT = "TokenFormat";
  static constexpr const char* ACCOUNT_NAME = "AccountName";
  static constexpr const char* TOKEN_TYPE = "TokenType";
  static constexpr const char* USER_NAME = "UserName";
  static constexpr const char* PASSWORD = "Password";
  static constexpr const char* ORIGIN = "Origin";
  static constexpr const char* ROLE = "Role";
  static constexpr const char* LIFETIME = "Lifetime";
};

}  // namespace RBAC

#endif
