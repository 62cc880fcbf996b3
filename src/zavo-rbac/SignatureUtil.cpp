/*
 * Computes SHA-1 with OpenSSL's one-shot EVP_Digest straight into a 20-byte vector, and throws
 * std::bad_alloc on failure or an unexpected length.
 */
#include "SignatureUtil.h"

#include <openssl/evp.h>

#include <new>

namespace RBAC {

ByteVector SignatureUtil::generateSHA1Digest(const signed char* data, size_t count) {
  ByteVector digest(SHA1_SIZE);
  unsigned int length = 0;
  if (EVP_Digest(data, count, reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_sha1(),
                 nullptr) != 1 ||
      length != SHA1_SIZE) {
    // Only an exhausted library fails here.
    throw std::bad_alloc();
  }
  return digest;
}

}  // namespace RBAC
