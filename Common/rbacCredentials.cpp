#include "rbacCredentials.h"

#include <cstddef>

#include "ManCommon.h"

namespace {

// Overwrites the text before freeing it, so that no password lingers in freed memory.
void wipe(char*& text) {
  if (text == nullptr) return;
  volatile char* bytes = text;
  for (size_t i = 0; bytes[i] != '\0'; ++i) bytes[i] = '\0';
  delete[] text;
  text = nullptr;
}

}  // namespace

Credentials::Credentials(const char* user, const char* passw)
    : user(common::strdup(user)), passw(common::strdup(passw)) {}

Credentials::~Credentials() {
  forget();
}

void Credentials::forget() {
  wipe(user);
  wipe(passw);
}

void Credentials::readCredentials(std::string& userName, std::string& password) {
  userName = user ? user : "";
  password = passw ? passw : "";
  forget();
}
