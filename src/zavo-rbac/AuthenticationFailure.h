#ifndef ZAVO_RBAC_AUTHENTICATIONFAILURE_H
#define ZAVO_RBAC_AUTHENTICATIONFAILURE_H

#include <string>

namespace RBAC {

// A login that did not give a valid token.
class AuthenticationFailure {
 public:
  explicit AuthenticationFailure(const std::string& msg) : msg_(msg) {}
  virtual ~AuthenticationFailure() = default;

  const std::string& getMessage() const { return msg_; }

 private:
  std::string msg_;
};

}  // namespace RBAC

#endif
