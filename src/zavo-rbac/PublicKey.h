#ifndef ZAVO_RBAC_PUBLICKEY_H
#define ZAVO_RBAC_PUBLICKEY_H

#include <memory>
#include <string>

#include "ByteVector.h"
#include "ExceptionRBAC.h"

namespace RBAC {

class PublicKeyImpl;

// The access-control servers' RSA public key, loaded once per process from a text file:
// the exponent in hexadecimal on the first line, the modulus on the next.
class PublicKey {
 public:
  static const char* const PUBLIC_KEY_PATH;
  static const size_t SIGNATURE_SIZE = 64;

  PublicKey();
  ~PublicKey();
  PublicKey(const PublicKey&) = delete;
  PublicKey& operator=(const PublicKey&) = delete;

  // The process's key, loaded on first use; throws ExceptionRBAC while the file cannot be loaded.
  static PublicKey& getServerPublicKey();

  // For tests: forgets the loaded key; the next getServerPublicKey loads it from keyPath.
  static void resetServerPublicKey(const std::string& keyPath);

  // Reads the key file and replaces the key material; throws ExceptionRBAC.
  void load(const std::string& path);

  // True when the 64-byte signature is a valid PKCS#1 v1.5 signature of the SHA-1 digest, with or without
  // the DigestInfo before the digest.
  bool verifySignature(const ByteVector& digest, const ByteVector& signature) const;

 private:
  std::unique_ptr<PublicKeyImpl> impl_;
};

}  // namespace RBAC

#endif
