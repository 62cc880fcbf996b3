/*
 * Wipes secrets with OPENSSL_cleanse, whose write the optimiser keeps.
 */
#include "SecretText.h"

#include <openssl/crypto.h>

namespace RBAC {

void wipeSecret(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(&text[0], text.size());
  text.clear();
}

}  // namespace RBAC
