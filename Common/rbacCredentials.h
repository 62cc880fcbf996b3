#ifndef COMMON_RBACCREDENTIALS_H
#define COMMON_RBACCREDENTIALS_H

#include <string>

#include "CredentialsReader.h"

// The user name and password of an explicit login, handed over once: the password stays in
// memory only until the first login has read it.
class Credentials : public RBAC::CredentialsReader {
 public:
  // Null stays null.
  Credentials(const char* user, const char* passw);
  ~Credentials() override;
  Credentials(const Credentials&) = delete;
  Credentials& operator=(const Credentials&) = delete;

  // The stored texts, then two empty texts on every later call.
  void readCredentials(std::string& userName, std::string& password) override;

 private:
  void forget();

  char* user;
  char* passw;
};

#endif
