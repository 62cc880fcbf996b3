#ifndef ZAVO_RBAC_PROXYCREDENTIALSREADER_H
#define ZAVO_RBAC_PROXYCREDENTIALSREADER_H

#include <string>

#include "CredentialsReader.h"

namespace RBAC {

// Hands out the user name and password it was given; the password is wiped when it goes.
class ProxyCredentialsReader : public CredentialsReader {
 public:
  ProxyCredentialsReader(const std::string& userName, const std::string& password);
  ~ProxyCredentialsReader() override;
  ProxyCredentialsReader(const ProxyCredentialsReader&) = delete;
  ProxyCredentialsReader& operator=(const ProxyCredentialsReader&) = delete;

  void readCredentials(std::string& userName, std::string& password) override;

 private:
  std::string userName_;
  std::string password_;
};

}  // namespace RBAC

#endif
