#ifndef ZAVO_RBAC_CREDENTIALSREADER_H
#define ZAVO_RBAC_CREDENTIALSREADER_H

#include <string>

namespace RBAC {

// Supplies the user name and password of an explicit login.
class CredentialsReader {
 public:
  virtual void readCredentials(std::string& userName, std::string& password) = 0;
  virtual ~CredentialsReader() = default;
};

}  // namespace RBAC

#endif
