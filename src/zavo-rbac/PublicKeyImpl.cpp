/*
 * Verifies RSA signatures by hand with OpenSSL bignums. It raises the signature to the exponent
 * modulo the 512-bit modulus and pads the result to a 64-byte block. It then compares that block
 * in constant time with the two blocks buildExpectedBlock can form from the digest.
 */
#include "PublicKeyImpl.h"

#include <openssl/crypto.h>

#include <new>

#include "SignatureUtil.h"

namespace RBAC {

namespace {

const size_t BLOCK_SIZE = PublicKeyImpl::MODULUS_BITS / 8;

// DER prefix of a DigestInfo holding a SHA-1 digest.
const unsigned char SHA1_DIGEST_INFO[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                          0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};

struct BnCtxFree {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};

// 00 01 FF..FF 00 prefix digest
void buildExpectedBlock(const ByteVector& digest, const unsigned char* prefix, size_t prefixSize,
                        unsigned char* block) {
  // With the 15-byte prefix, tail is 35: FF fills indices 2 to 27, index 28 is 0, the prefix takes
  // 29 to 43 and the digest takes 44 to 63. With no prefix, tail is 20 and the zero sits at index
  // 43.
  const size_t tail = prefixSize + SignatureUtil::SHA1_SIZE;
  block[0] = 0x00;
  block[1] = 0x01;
  for (size_t i = 2; i < BLOCK_SIZE - tail - 1; ++i) block[i] = 0xFF;
  block[BLOCK_SIZE - tail - 1] = 0x00;
  unsigned char* out = block + BLOCK_SIZE - tail;
  for (size_t i = 0; i < prefixSize; ++i) *out++ = prefix[i];
  for (signed char c : digest) *out++ = static_cast<unsigned char>(c);
}

}  // namespace

PublicKeyImpl::PublicKeyImpl(const std::string& exponent, const std::string& modulus)
    : e_(fromHex(exponent)), n_(fromHex(modulus)) {}

bool PublicKeyImpl::isHex(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return false;
  }
  return true;
}

bool PublicKeyImpl::isValidModulus(const std::string& modulus) {
  // BN_num_bits counts from the highest set bit, so leading zero digits don't count toward the 512
  // bits.
  return isHex(modulus) && BN_num_bits(fromHex(modulus).get()) == MODULUS_BITS;
}

PublicKeyImpl::Bignum PublicKeyImpl::fromHex(const std::string& text) {
  BIGNUM* number = nullptr;
  // BN_hex2bn returns the number of digits it read; a result of 0 or a null number is reported as
  // std::bad_alloc.
  if (BN_hex2bn(&number, text.c_str()) == 0 || number == nullptr) throw std::bad_alloc();
  return Bignum(number);
}

bool PublicKeyImpl::verify(const ByteVector& digest, const ByteVector& signature) const {
  if (digest.size() != SignatureUtil::SHA1_SIZE || signature.size() != BLOCK_SIZE) return false;

  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
  Bignum s(BN_bin2bn(reinterpret_cast<const unsigned char*>(signature.data()), BLOCK_SIZE, nullptr));
  Bignum m(BN_new());
  if (!ctx || !s || !m) throw std::bad_alloc();
  // A signature value not below the modulus is rejected before exponentiation.
  if (BN_cmp(s.get(), n_.get()) >= 0) return false;
  if (BN_mod_exp(m.get(), s.get(), e_.get(), n_.get(), ctx.get()) != 1) return false;

  unsigned char actual[BLOCK_SIZE];
  // Left-pads with zeros to 64 bytes; a result that does not fit gives -1, and the signature is
  // rejected.
  if (BN_bn2binpad(m.get(), actual, BLOCK_SIZE) != static_cast<int>(BLOCK_SIZE)) return false;
  // Servers put the digest into the block with or without the DigestInfo before it; both fill the whole
  // block, and nothing else is accepted.
  unsigned char expected[BLOCK_SIZE];
  buildExpectedBlock(digest, SHA1_DIGEST_INFO, sizeof(SHA1_DIGEST_INFO), expected);
  if (CRYPTO_memcmp(actual, expected, BLOCK_SIZE) == 0) return true;
  buildExpectedBlock(digest, nullptr, 0, expected);
  return CRYPTO_memcmp(actual, expected, BLOCK_SIZE) == 0;
}

}  // namespace RBAC
