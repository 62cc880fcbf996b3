#ifndef ZAVO_RBAC_PUBLICKEYIMPL_H
#define ZAVO_RBAC_PUBLICKEYIMPL_H

#include <memory>
#include <string>

#include <openssl/bn.h>

#include "ByteVector.h"

namespace RBAC {

// The RSA public key of the access-control servers: exponent and a 512-bit modulus.
class PublicKeyImpl {
 public:
  static const int MODULUS_BITS = 512;

  // Both texts are pure hexadecimal; the caller has checked the modulus size with isValidModulus.
  PublicKeyImpl(const std::string& exponent, const std::string& modulus);

  // True for a non-empty text of hexadecimal digits only.
  static bool isHex(const std::string& text);
  // True when the hexadecimal text is a modulus of MODULUS_BITS bits.
  static bool isValidModulus(const std::string& modulus);

  // RSASSA-PKCS1-v1_5 over the whole 64-byte block: 00 01 FF..FF 00, then the SHA-1 digest with or
  // without its DigestInfo before it.
  bool verify(const ByteVector& digest, const ByteVector& signature) const;

 private:
  struct BignumFree {
    void operator()(BIGNUM* number) const { BN_free(number); }
  };
  typedef std::unique_ptr<BIGNUM, BignumFree> Bignum;

  static Bignum fromHex(const std::string& text);

  Bignum e_;
  Bignum n_;
};

}  // namespace RBAC

#endif
