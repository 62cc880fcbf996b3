/*
 * Stores the user name and password it is given, copies both out on every readCredentials call,
 * and overwrites the stored password on destruction.
 */
#include "ProxyCredentialsReader.h"

#include "SecretText.h"

namespace RBAC {

ProxyCredentialsReader::ProxyCredentialsReader(const std::string& userName, const std::string& password)
    : userName_(userName), password_(password) {}

ProxyCredentialsReader::~ProxyCredentialsReader() {
  wipeSecret(password_);
}

void ProxyCredentialsReader::readCredentials(std::string& userName, std::string& password) {
  userName = userName_;
  password = password_;
}

}  // namespace RBAC
