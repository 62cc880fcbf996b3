/*
 * Makes a 512-bit RSA key with OpenSSL and exposes its exponent and modulus as hex for the
 * servers' key file. It signs through OpenSSL with PKCS#1 v1.5 padding or none, and computes the
 * public operation directly with BIGNUM arithmetic so a test can see the raw block a verifier
 * would get. forgeLowExponentSignature builds, without any key, a 64-byte value whose cube ends in
 * a given SHA-1 digest. TempFile names per-process temporary paths and removes them when
 * destroyed.
 */
#include "TestKey.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "SignatureUtil.h"

namespace RBAC {
namespace Testing {

namespace {

// Byte length of a 512-bit modulus; every signature and block here has this size.
const int BLOCK = 64;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Whole bytes in uppercase, so exponent 65537 gives "010001"; the text must be freed with
// OPENSSL_free.
std::string hex(const BIGNUM* number) {
  char* text = BN_bn2hex(number);
  std::string result(text);
  OPENSSL_free(text);
  return result;
}

// Big-endian, zero-padded on the left to 64 bytes; a number that needs more bytes makes
// BN_bn2binpad return -1, and check throws.
ByteVector toBlock(const BIGNUM* number) {
  ByteVector block(BLOCK);
  check(BN_bn2binpad(number, reinterpret_cast<unsigned char*>(block.data()), BLOCK) == BLOCK, "bn2binpad");
  return block;
}

// Big-endian and unsigned: the signed bytes are reread as unsigned, so 0xFF counts as 255.
BIGNUM* fromBytes(const signed char* data, int size) {
  return BN_bin2bn(reinterpret_cast<const unsigned char*>(data), size, nullptr);
}

}  // namespace

// Tests that need a cube-root signature pass exponent 3; n_ and e_ are owned copies, freed in the
// destructor.
TestKey::TestKey(unsigned long exponent) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  check(ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1, "keygen init");
  BIGNUM* pub = BN_new();
  BN_set_word(pub, exponent);
  check(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 512) == 1, "bits");
  check(EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, pub) == 1, "pubexp");
  BN_free(pub);
  check(EVP_PKEY_generate(ctx, &key_) == 1, "generate");
  EVP_PKEY_CTX_free(ctx);
  check(EVP_PKEY_get_bn_param(key_, OSSL_PKEY_PARAM_RSA_N, &n_) == 1, "n");
  check(EVP_PKEY_get_bn_param(key_, OSSL_PKEY_PARAM_RSA_E, &e_) == 1, "e");
}

TestKey::~TestKey() {
  BN_free(n_);
  BN_free(e_);
  EVP_PKEY_free(key_);
}

std::string TestKey::exponentHex() const {
  return hex(e_);
}

std::string TestKey::modulusHex() const {
  return hex(n_);
}

ByteVector TestKey::sign(const ByteVector& bytes, Encoding encoding) const {
  const ByteVector digest = SignatureUtil::generateSHA1Digest(bytes.data(), bytes.size());
  // Without a digest named, OpenSSL pads the bare digest.
  return privateOperation(digest, RSA_PKCS1_PADDING, encoding == DIGEST_INFO ? EVP_sha1() : nullptr);
}

// OpenSSL accepts unpadded input only when it is exactly the modulus length and below n; anything
// else fails the sign and throws.
ByteVector TestKey::signBlock(const ByteVector& block) const {
  return privateOperation(block, RSA_NO_PADDING, nullptr);
}

ByteVector TestKey::privateOperation(const ByteVector& input, int padding, const EVP_MD* digest) const {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr);
  ByteVector signature(BLOCK);
  size_t length = signature.size();
  // length is in and out; requiring exactly 64 bytes refuses any shorter result. The context is
  // freed before check can throw.
  const bool ok = ctx != nullptr && EVP_PKEY_sign_init(ctx) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(ctx, padding) == 1 &&
                  (digest == nullptr || EVP_PKEY_CTX_set_signature_md(ctx, digest) == 1) &&
                  EVP_PKEY_sign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                                reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1 &&
                  length == signature.size();
  EVP_PKEY_CTX_free(ctx);
  check(ok, "sign");
  return signature;
}

// No padding is checked or removed: the block is s^e mod n as it stands.
ByteVector TestKey::publicOperation(const ByteVector& signature) const {
  BIGNUM* base = fromBytes(signature.data(), static_cast<int>(signature.size()));
  BIGNUM* result = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  const bool ok =
      base != nullptr && result != nullptr && ctx != nullptr && BN_mod_exp(result, base, e_, n_, ctx) == 1;
  ByteVector block = ok ? toBlock(result) : ByteVector();
  BN_CTX_free(ctx);
  BN_free(result);
  BN_free(base);
  check(ok, "modular exponentiation");
  return block;
}

ByteVector forgeLowExponentSignature(const ByteVector& bytes) {
  const ByteVector digest = SignatureUtil::generateSHA1Digest(bytes.data(), bytes.size());
  // An even digest has no odd cube root modulo 2^160, so the bytes must give an odd digest.
  check(digest.back() & 1, "digest must be odd");
  BIGNUM* target = fromBytes(digest.data(), static_cast<int>(digest.size()));
  // Cubing is a bijection on odd numbers modulo 2^k: lift the root one bit at a time.
  BIGNUM* root = BN_new();
  BIGNUM* cube = BN_new();
  BIGNUM* three = BN_new();
  BIGNUM* modulus = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  BN_one(root);
  BN_set_word(three, 3);
  // Root starts at 1, right modulo 2 because the target is odd. At step b, for odd r, (r + 2^b)^3
  // differs from r^3 at bit b only among the low b+1 bits, so setting bit b fixes a mismatch
  // there; for a target ending in binary 11, step 1 turns root 1 into 3, whose cube 27 is 3 mod 4.
  // After bit 159 the cube matches all 160 digest bits.
  for (int bit = 1; bit < 160; ++bit) {
    BN_one(modulus);
    BN_lshift(modulus, modulus, bit + 1);
    BN_mod_exp(cube, root, three, modulus, ctx);
    BIGNUM* wanted = BN_dup(target);
    BN_mask_bits(wanted, bit + 1);
    if (BN_cmp(cube, wanted) != 0) BN_set_bit(root, bit);
    BN_free(wanted);
  }
  // The root is below 2^160, so its cube is below 2^480 and thus below any 512-bit modulus: with
  // exponent 3 the public operation returns the cube unreduced, ending in the digest.
  ByteVector signature = toBlock(root);
  BN_CTX_free(ctx);
  BN_free(modulus);
  BN_free(three);
  BN_free(cube);
  BN_free(root);
  BN_free(target);
  return signature;
}

std::string absentKeyFile() {
  // The temporary object's destructor removes whatever lies at the path before the returned copy
  // is used.
  return TempFile("absent-key.txt").path();
}

TempFile::TempFile(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  // The process id keeps parallel test processes apart; the name keeps files apart within one
  // process. Nothing is created here.
  path_ = std::string(dir != nullptr ? dir : "/tmp") + "/zavo-rbac-" + std::to_string(getpid()) + "-" + name;
}

TempFile::~TempFile() {
  std::remove(path_.c_str());
}

void TempFile::write(const std::string& content) const {
  // Truncates any earlier content; binary mode writes line feeds unchanged.
  std::ofstream out(path_.c_str(), std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace Testing
}  // namespace RBAC
