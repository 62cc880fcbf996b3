#ifndef ZAVO_RBAC_SECRETTEXT_H
#define ZAVO_RBAC_SECRETTEXT_H

#include <string>

namespace RBAC {

// Overwrites the text's characters in memory, then empties it.
void wipeSecret(std::string& text);

// Wipes the text when it goes out of scope, also on the way of an exception.
class SecretWiper {
 public:
  explicit SecretWiper(std::string& text) : text_(text) {}
  ~SecretWiper() { wipeSecret(text_); }
  SecretWiper(const SecretWiper&) = delete;
  SecretWiper& operator=(const SecretWiper&) = delete;

 private:
  std::string& text_;
};

}  // namespace RBAC

#endif
