#ifndef ZAVO_RBAC_TESTS_TESTKEY_H
#define ZAVO_RBAC_TESTS_TESTKEY_H

#include <memory>
#include <string>

#include <openssl/bn.h>

#include "ByteVector.h"

namespace RBAC {
namespace Testing {

// A 512-bit RSA key made at test time, written in the servers' key file form and able to sign.
class TestKey {
 public:
  explicit TestKey(unsigned long exponent = 65537);
  ~TestKey();
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  std::string exponentHex() const;
  std::string modulusHex() const;
  // Hex exponent, line feed, hex modulus.
  std::string keyFileText() const { return exponentHex() + "\n" + modulusHex() + "\n"; }

  // PKCS#1 v1.5 SHA-1 signature of the bytes, 64 bytes.
  ByteVector sign(const ByteVector& bytes) const;

  // The value s ^ e mod n of a 64-byte signature, as 64 bytes.
  ByteVector publicOperation(const ByteVector& signature) const;

  const BIGNUM* modulus() const { return n_; }

 private:
  // bytes ^ exponent mod n, as 64 bytes.
  ByteVector power(const ByteVector& bytes, const BIGNUM* exponent) const;

  BIGNUM* n_ = nullptr;
  BIGNUM* e_ = nullptr;
  BIGNUM* d_ = nullptr;
};

// A signature that passes a check of the last 20 bytes only: for a key with exponent 3,
// a number whose cube ends in the SHA-1 digest of the bytes (the digest must be odd).
ByteVector forgeLowExponentSignature(const ByteVector& bytes);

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
