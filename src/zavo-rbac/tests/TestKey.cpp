/*
 * Provides test-only RSA tools and temporary files. A freshly generated 512-bit key keeps n, e and
 * d as BIGNUMs, and its signatures are computed directly by modular exponentiation instead of
 * through a signing API. sign builds a 64-byte PKCS#1 type 1 block and raises it to d.
 * publicOperation raises a value to e, so it recovers the block from a signature. A separate
 * function builds a number whose cube matches a digest in its low 160 bits. Failed OpenSSL calls
 * become std::runtime_error through check.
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

// Byte length of a 512-bit modulus; every block and signature is padded to it.
const int BLOCK = 64;
// Fixed 15-byte prefix placed between the separator and the 20-byte digest.
const unsigned char DIGEST_INFO[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                     0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

std::string hex(const BIGNUM* number) {
  char* text = BN_bn2hex(number);
  std::string result(text);
  OPENSSL_free(text);
  return result;
}

// Left-pads with zeros, so a result with leading zero bytes still has 64 bytes; a value that does
// not fit fails check.
ByteVector toBlock(const BIGNUM* number) {
  ByteVector block(BLOCK);
  check(BN_bn2binpad(number, reinterpret_cast<unsigned char*>(block.data()), BLOCK) == BLOCK, "bn2binpad");
  return block;
}

// Reads the bytes as an unsigned big-endian number; the signed char data is reinterpreted, not
// sign-extended.
BIGNUM* fromBytes(const signed char* data, int size) {
  return BN_bin2bn(reinterpret_cast<const unsigned char*>(data), size, nullptr);
}

}  // namespace

// Generates a new key with the given public exponent. n, e and d are copied out as BIGNUMs held by
// the object until the destructor.
TestKey::TestKey(unsigned long exponent) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  check(ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1, "keygen init");
  BIGNUM* pub = BN_new();
  BN_set_word(pub, exponent);
  check(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 512) == 1, "bits");
  check(EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, pub) == 1, "pubexp");
  BN_free(pub);
  EVP_PKEY* key = nullptr;
  check(EVP_PKEY_generate(ctx, &key) == 1, "generate");
  EVP_PKEY_CTX_free(ctx);
  check(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n_) == 1, "n");
  check(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e_) == 1, "e");
  check(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &d_) == 1, "d");
  EVP_PKEY_free(key);
}

TestKey::~TestKey() {
  BN_free(n_);
  BN_free(e_);
  // BN_clear_free also wipes the private exponent before freeing it.
  BN_clear_free(d_);
}

std::string TestKey::exponentHex() const {
  return hex(e_);
}

std::string TestKey::modulusHex() const {
  return hex(n_);
}

// Layout: 00 01, FF padding, 00 at index 28, the prefix at 29 to 43, and the digest at 44 to 63.
ByteVector TestKey::sign(const ByteVector& bytes) const {
  const ByteVector digest = SignatureUtil::generateSHA1Digest(bytes.data(), bytes.size());
  ByteVector block(BLOCK, static_cast<signed char>(0xFF));
  block[0] = 0x00;
  block[1] = 0x01;
  const int tail = sizeof(DIGEST_INFO) + 20;
  block[BLOCK - tail - 1] = 0x00;
  for (size_t i = 0; i < sizeof(DIGEST_INFO); ++i) block[BLOCK - tail + i] = DIGEST_INFO[i];
  for (size_t i = 0; i < 20; ++i) block[BLOCK - 20 + i] = digest[i];

  return power(block, d_);
}

ByteVector TestKey::publicOperation(const ByteVector& signature) const {
  return power(signature, e_);
}

// Computes bytes^exponent mod n and pads the result to 64 bytes.
ByteVector TestKey::power(const ByteVector& bytes, const BIGNUM* exponent) const {
  BIGNUM* base = fromBytes(bytes.data(), static_cast<int>(bytes.size()));
  BIGNUM* result = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  const bool ok = base != nullptr && result != nullptr && ctx != nullptr &&
                  BN_mod_exp(result, base, exponent, n_, ctx) == 1;
  ByteVector block = ok ? toBlock(result) : ByteVector();
  BN_CTX_free(ctx);
  BN_free(result);
  BN_free(base);
  check(ok, "modular exponentiation");
  return block;
}

ByteVector forgeLowExponentSignature(const ByteVector& bytes) {
  const ByteVector digest = SignatureUtil::generateSHA1Digest(bytes.data(), bytes.size());
  // Lifting starts from root 1, whose cube is odd, so only an odd target can be reached.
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
  // At each step the root already cubes to the target modulo 2^bit. Setting the bit changes the
  // cube by 3·root²·2^bit plus higher terms, which flips exactly bit 'bit' because root is odd.
  // After 159 steps the cube matches all 160 low bits, which are the 20 digest bytes.
  for (int bit = 1; bit < 160; ++bit) {
    BN_one(modulus);
    BN_lshift(modulus, modulus, bit + 1);
    BN_mod_exp(cube, root, three, modulus, ctx);
    BIGNUM* wanted = BN_dup(target);
    BN_mask_bits(wanted, bit + 1);
    if (BN_cmp(cube, wanted) != 0) BN_set_bit(root, bit);
    BN_free(wanted);
  }
  ByteVector signature = toBlock(root);
  BN_CTX_free(ctx);
  BN_free(modulus);
  BN_free(three);
  BN_free(cube);
  BN_free(root);
  BN_free(target);
  return signature;
}

// Only builds a per-process path under TMPDIR or /tmp; the file appears on the first write.
TempFile::TempFile(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  path_ = std::string(dir != nullptr ? dir : "/tmp") + "/zavo-rbac-" + std::to_string(getpid()) + "-" + name;
}

TempFile::~TempFile() {
  // Works whether or not the file was ever written; a failed removal is ignored.
  std::remove(path_.c_str());
}

// Truncates on each call, so the file holds only the latest content; binary mode keeps \r\n
// exactly as written.
void TempFile::write(const std::string& content) const {
  std::ofstream out(path_.c_str(), std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace Testing
}  // namespace RBAC
