/*
 * Tests SHA-1 digesting, loading an RSA public key from a two-line hex file, the server key that
 * is loaded on first use, and signature checking. One generated key is shared by all tests. It
 * supplies the exponent and modulus text written to temporary files, and it signs the messages. A
 * PublicKey must load a file before verifySignature can succeed. Verification is tried with a
 * correct signature and with digests, lengths and signed blocks changed in one place, so only a
 * complete block in the expected layout passes.
 */
#include "PublicKey.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>

#include <algorithm>
#include <cctype>

#include "SignatureUtil.h"
#include "TestKey.h"

namespace RBAC {
namespace {

using Testing::TempFile;
using Testing::TestKey;

// Built on the first call and reused by every test, so all of them sign and verify with one
// modulus.
const TestKey& sharedKey() {
  static const TestKey key;
  return key;
}

// Copies the characters byte for byte; with \x escapes this also builds binary vectors such as
// expected digests.
ByteVector text(const std::string& s) {
  return ByteVector(s.begin(), s.end());
}

// Tests pass this digest, not the message, to verifySignature.
ByteVector digestOf(const ByteVector& bytes) {
  return SignatureUtil::generateSHA1Digest(bytes.data(), bytes.size());
}

// The second case passes a null pointer with zero length, so generateSHA1Digest must accept empty
// input and still give a 20-byte result.
TEST(SignatureUtilTest, Sha1OfKnownTexts) {
  EXPECT_EQ(text("\xA9\x99\x3E\x36\x47\x06\x81\x6A\xBA\x3E\x25\x71\x78\x50\xC2\x6C\x9C\xD0\xD8\x9D"),
            digestOf(text("abc")));
  EXPECT_EQ(text("\xDA\x39\xA3\xEE\x5E\x6B\x4B\x0D\x32\x55\xBF\xEF\x95\x60\x18\x90\xAF\xD8\x07\x09"),
            SignatureUtil::generateSHA1Digest(nullptr, 0));
}

// name labels a failing case in the test output; error is compared with the ExceptionRBAC message
// word for word.
struct KeyFileCase {
  const char* name;
  std::string content;
  std::string error;  // empty: loads
};

TEST(PublicKeyTest, LoadChecksTheKeyFile) {
  const std::string exponent = sharedKey().exponentHex();
  const std::string modulusLine = sharedKey().modulusHex();
  // The modulus with its hex letters lower-cased, so parsing must not depend on letter case.
  std::string lowerCase = modulusLine;
  for (char& c : lowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  TempFile file("keyfile.txt");
  const std::string readExponent = "Error reading exponent from public key file: " + file.path();
  const std::string readModulus = "Error reading modulus from public key file: " + file.path();
  // Blank lines, CR and spaces around a value are skipped, but each value must be one hex word
  // without a 0x prefix. The modulus must keep the key's length: two digits fewer or one extra
  // leading digit is rejected. A bad or missing first value reports the exponent message.
  const KeyFileCase cases[] = {
      {"exponent and modulus", exponent + "\n" + modulusLine + "\n", ""},
      {"no final line feed", exponent + "\n" + modulusLine, ""},
      {"blank lines between", exponent + "\n\n\r\n\n" + modulusLine + "\n", ""},
      {"carriage returns and blanks", " " + exponent + " \r\n" + modulusLine + " \r\n", ""},
      {"lower-case digits", exponent + "\n" + lowerCase + "\n", ""},
      {"empty file", "", readExponent},
      {"one line only", exponent + "\n", readModulus},
      {"one line and blank lines", exponent + "\n\r\n\n", readModulus},
      {"exponent not hex", "0x10001\n" + modulusLine + "\n", readExponent},
      {"empty exponent line", "\n" + modulusLine + "\n", readExponent},
      {"modulus not hex", exponent + "\n" + modulusLine.substr(1) + "Z\n", readModulus},
      {"modulus too short", exponent + "\n" + modulusLine.substr(2) + "\n", readModulus},
      {"modulus too long", exponent + "\n1" + modulusLine + "\n", readModulus},
      {"modulus with inner blank",
       exponent + "\n" + modulusLine.substr(0, 10) + " " + modulusLine.substr(10) + "\n", readModulus},
  };
  // The same file is rewritten for each case, and a fresh PublicKey is used so that no case sees a
  // key loaded by the one before.
  for (const KeyFileCase& c : cases) {
    file.write(c.content);
    PublicKey key;
    std::string error;
    try {
      key.load(file.path());
    } catch (const ExceptionRBAC& e) {
      error = e.getMessage();
    }
    // Streaming the name tells which case failed.
    EXPECT_EQ(c.error, error) << c.name;
  }
}

// The path must appear verbatim at the end of the message.
TEST(PublicKeyTest, MissingFileIsNamedInTheError) {
  PublicKey key;
  try {
    key.load("/nonexistent/rba-pub.txt");
    FAIL() << "no exception";
  } catch (const ExceptionRBAC& e) {
    EXPECT_EQ("Error opening file with public key: /nonexistent/rba-pub.txt", e.getMessage());
  }
}

// The server key is process-wide and its path is set by resetServerPublicKey. Both failing
// attempts must open the file again, so a failure leaves nothing behind that would stop a later
// load.
TEST(PublicKeyTest, ServerKeyIsLoadedOnFirstUseAndRetriedAfterFailure) {
  TempFile file("server-key.txt");
  // TempFile only builds a path, so nothing exists there until write is called.
  PublicKey::resetServerPublicKey(file.path());
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      PublicKey::getServerPublicKey();
      FAIL() << "no exception";
    } catch (const ExceptionRBAC& e) {
      EXPECT_EQ("Error opening file with public key: " + file.path(), e.getMessage());
    }
  }
  file.write(sharedKey().keyFileText());
  const ByteVector message = text("signed text");
  EXPECT_TRUE(PublicKey::getServerPublicKey().verifySignature(digestOf(message), sharedKey().sign(message)));
  // Loaded once: a later change of the file is not read again.
  file.write("");
  EXPECT_NO_THROW(PublicKey::getServerPublicKey());

  // Points the server key away from this test's file before TempFile removes it, and checks the
  // default path constant.
  PublicKey::resetServerPublicKey(Testing::absentKeyFile());
  EXPECT_STREQ("/user/rbac/pkey/rba-pub.txt", PublicKey::PUBLIC_KEY_PATH);
}

class VerifyTest : public ::testing::Test {
 protected:
  // TempFile's destructor removes the file when SetUp returns, so the tests rely on load having
  // read the key into memory.
  void SetUp() override {
    TempFile file("verify-key.txt");
    file.write(sharedKey().keyFileText());
    key_.load(file.path());
  }
  PublicKey key_;
};

// Each bad input must make verifySignature return false rather than throw: an exception would also
// fail these checks.
TEST_F(VerifyTest, OnlyTheWholePkcs1BlockVerifies) {
  const ByteVector message = text("SerialId\nint\n7\n");
  const ByteVector good = sharedKey().sign(message);
  ASSERT_TRUE(key_.verifySignature(digestOf(message), good));

  ByteVector flipped = good;
  // One bit changed at byte 30 keeps the length at 64 bytes, so only the content differs.
  flipped[30] ^= 0x01;
  ByteVector shortSignature(good.begin() + 1, good.end());
  ByteVector longSignature = good;
  longSignature.insert(longSignature.begin(), 0);
  // The modulus as a 64-byte big-endian block, a signature value that is not below n.
  ByteVector modulus(64);
  BN_bn2binpad(sharedKey().modulus(), reinterpret_cast<unsigned char*>(modulus.data()), 64);
  const ByteVector otherDigest = digestOf(text("other text"));

  EXPECT_FALSE(key_.verifySignature(otherDigest, good)) << "digest of other bytes";
  EXPECT_FALSE(key_.verifySignature(digestOf(message), flipped)) << "flipped signature bit";
  EXPECT_FALSE(key_.verifySignature(digestOf(message), shortSignature)) << "63 bytes";
  EXPECT_FALSE(key_.verifySignature(digestOf(message), longSignature)) << "65 bytes";
  EXPECT_FALSE(key_.verifySignature(ByteVector(), good)) << "empty digest";
  EXPECT_FALSE(key_.verifySignature(digestOf(message), ByteVector())) << "empty signature";
  EXPECT_FALSE(key_.verifySignature(digestOf(message), modulus)) << "signature equal to n";
  EXPECT_FALSE(PublicKey().verifySignature(digestOf(message), good)) << "no key loaded";
}

// Both layouts, the digest after the DigestInfo prefix or the bare digest, must verify. The block
// is then recovered with the public operation, changed in one byte and signed raw with signBlock.
// Each change therefore reaches the verifier as a correctly computed signature over a malformed
// block.
TEST_F(VerifyTest, DigestWithOrWithoutDigestInfoAndNothingElse) {
  const ByteVector message = text("SerialId\nint\n7\n");
  const ByteVector digest = digestOf(message);
  for (const TestKey::Encoding encoding : {TestKey::DIGEST_INFO, TestKey::BARE_DIGEST}) {
    SCOPED_TRACE(encoding == TestKey::DIGEST_INFO ? "DigestInfo" : "bare digest");
    const ByteVector signature = sharedKey().sign(message, encoding);
    EXPECT_TRUE(key_.verifySignature(digest, signature));

    // The signed block changed in one place, signed again as it stands.
    const ByteVector block = sharedKey().publicOperation(signature);
    // First zero after the FF padding, which starts at byte 2. In the DigestInfo layout that sign
    // builds, it sits at 64 - 35 - 1 = 28.
    const size_t separator = std::find(block.begin() + 2, block.end(), 0) - block.begin();
    // Each change breaks one rule: block type 1, every padding byte FF, a zero ending the padding,
    // and exact bytes after it through the last one at index 63.
    const struct {
      const char* name;
      size_t index;
      signed char value;
    } changes[] = {
        {"block type 2", 1, 0x02},
        {"padding byte not FF", 2, static_cast<signed char>(0xFE)},
        {"no separator after the padding", separator, static_cast<signed char>(0xFF)},
        {"byte after the separator", separator + 1, static_cast<signed char>(block[separator + 1] ^ 0x01)},
        {"last digest byte", 63, static_cast<signed char>(block[63] ^ 0x01)},
    };
    // The unchanged block, signed raw, must verify, so the failures below come from the changes
    // and not from signBlock.
    ASSERT_TRUE(key_.verifySignature(digest, sharedKey().signBlock(block)));
    for (const auto& change : changes) {
      ByteVector changed = block;
      changed[change.index] = change.value;
      EXPECT_FALSE(key_.verifySignature(digest, sharedKey().signBlock(changed))) << change.name;
    }
  }
}

// With public exponent 3, a value whose cube ends in the digest can be built without the private
// key. The test shows that such a value matches the last 20 bytes of the result, yet is refused
// because the rest of the block lacks the required layout.
TEST(PublicKeyLowExponentTest, ForgedCubeRootDoesNotVerify) {
  const TestKey weakKey(3);
  TempFile file("weak-key.txt");
  file.write(weakKey.keyFileText());
  PublicKey key;
  key.load(file.path());

  // Find a text whose digest is odd, as the forgery needs.
  ByteVector message;
  // Tries the suffixes 'a', 'b' and so on until the digest's last byte is odd, since
  // forgeLowExponentSignature throws otherwise.
  for (char c = 'a';; ++c) {
    message = text(std::string("UserName\nstring\n1\n") + c + "\n");
    if (digestOf(message).back() & 1) break;
  }
  const ByteVector forged = Testing::forgeLowExponentSignature(message);
  const ByteVector result = weakKey.publicOperation(forged);
  const ByteVector digest = digestOf(message);
  // The forgery fools a check of the last 20 bytes...
  ASSERT_TRUE(std::equal(digest.begin(), digest.end(), result.end() - 20));
  // ...but not the check of the whole block.
  EXPECT_FALSE(key.verifySignature(digest, forged));
  // A regular signature from the same exponent-3 key still verifies, so the refusal above is not a
  // refusal of the key itself.
  EXPECT_TRUE(key.verifySignature(digest, weakKey.sign(message)));
}

}  // namespace
}  // namespace RBAC
