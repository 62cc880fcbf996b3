#ifndef ZAVO_RBAC_SIGNATUREUTIL_H
#define ZAVO_RBAC_SIGNATUREUTIL_H

#include <cstddef>

#include "ByteVector.h"

namespace RBAC {

class SignatureUtil {
 public:
  static const size_t SHA1_SIZE = 20;

  // The SHA-1 digest of the bytes.
  static ByteVector generateSHA1Digest(const signed char* data, size_t count);
};

}  // namespace RBAC

#endif
