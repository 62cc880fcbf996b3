#ifndef ZAVO_RBAC_TESTS_TESTKEY_H
#define ZAVO_RBAC_TESTS_TESTKEY_H

#include <memory>
#include <string>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include "ByteVector.h"

namespace RBAC {
namespace Testing {

// A 512-bit RSA key made at test time, written in the servers' key file form; signs through OpenSSL.
class TestKey {
 public:
  // How the SHA-1 digest sits in the PKCS#1 v1.5 block.
  enum Encoding { DIGEST_INFO, BARE_DIGEST };

  explicit TestKey(unsigned long exponent = 65537);
  ~TestKey();
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  std::string exponentHex() const;
  std::string modulusHex() const;
  // Hex exponent, line feed, hex modulus.
  std::string keyFileText() const { return exponentHex() + "\n" + modulusHex() + "\n"; }

  // PKCS#1 v1.5 signature of the SHA-1 digest of the bytes, 64 bytes.
  ByteVector sign(const ByteVector& bytes, Encoding encoding = DIGEST_INFO) const;
  // The private operation on a 64-byte block as it stands, without padding.
  ByteVector signBlock(const ByteVector& block) const;

  // The value s ^ e mod n of a 64-byte signature, as 64 bytes.
  ByteVector publicOperation(const ByteVector& signature) const;

  const BIGNUM* modulus() const { return n_; }

 private:
  // Signs the input with the PKCS#1 padding given (and the digest named, if any).
  ByteVector privateOperation(const ByteVector& input, int padding, const EVP_MD* digest) const;

  EVP_PKEY* key_ = nullptr;
  BIGNUM* n_ = nullptr;
  BIGNUM* e_ = nullptr;
};

// A signature that passes a check of the last 20 bytes only: for a key with exponent 3,
// a number whose cube ends in the SHA-1 digest of the bytes (the digest must be odd).
ByteVector forgeLowExponentSignature(const ByteVector& bytes);

// A key file path of the tests' own where no file lies, so that no test reads the machine's own key.
std::string absentKeyFile();

// A temporary file path removed on destruction.
class TempFile {
 public:
  explicit TempFile(const std::string& name);
  ~TempFile();
  const std::string& path() const { return path_; }
  void write(const std::string& content) const;

 private:
  std::string path_;
};

}  // namespace Testing
}  // namespace RBAC

#endif
