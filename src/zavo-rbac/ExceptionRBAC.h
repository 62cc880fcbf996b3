#ifndef ZAVO_RBAC_EXCEPTIONRBAC_H
#define ZAVO_RBAC_EXCEPTIONRBAC_H

#include <string>

namespace RBAC {

// Raised when the servers' public key cannot be loaded.
class ExceptionRBAC {
 public:
  explicit ExceptionRBAC(const std::string& msg) : msg_(msg) {}
  virtual ~ExceptionRBAC() = default;

  const std::string& getMessage() const { return msg_; }

 private:
  std::string msg_;
};

}  // namespace RBAC

#endif
