/*
 * Tests TokenClass, which is built from RBAC server bytes laid out as field text, then a 64-byte
 * signature, then a 4-byte little-endian signature length. The main table builds each input with a
 * TokenFactory, constructs a token under a fresh LogCapture, and checks the verified flag, the
 * exact error-level log lines and the fields read. Other tests cover extra fields, copying and
 * assignment, expiry against a clock source swapped for fakeClock, and printing under TZ=UTC. The
 * key tests run without the fixture: one points the server key at a missing file, the other
 * installs an exponent-3 key from a temp file.
 */
#include "TokenClass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sstream>

#include "ExceptionRBAC.h"
#include "LogCapture.h"
#include "PublicKey.h"
#include "RbacClock.h"
#include "TestKey.h"
#include "TokenFactory.h"

namespace RBAC {
namespace {

using Testing::LogCapture;
using Testing::TokenFactory;
using Zavo::Log::Level::LL_ERROR;
using Zavo::Serializer::Serializer;

const int32_t EXPIRES = 1700000000;

// Set by the expiry test before each isTokenExpired call and returned by fakeClock, so the test
// decides what "now" is.
std::atomic<int64_t> fakeNow(0);
int64_t fakeClock() {
  return fakeNow;
}

// Replaces the last 4 bytes, the signature length field, with the given bytes, each cast to signed
// char before it is stored.
ByteVector withLength(ByteVector bytes, std::initializer_list<int> length) {
  bytes.resize(bytes.size() - 4);
  for (int b : length) bytes.push_back(static_cast<signed char>(b));
  return bytes;
}

// Toggles the lowest bit of one byte, which changes the signed text or the signature while keeping
// the token's length.
ByteVector flipped(ByteVector bytes, size_t index) {
  bytes[index] ^= 0x01;
  return bytes;
}

// Each test gets a fresh TokenFactory to make signed token bytes with.
class TokenClassTest : public ::testing::Test {
 protected:
  TokenFactory factory_;
};

// One table row: bytes builds the input from the fixture's factory, errors lists every expected
// LL_ERROR text in order, and check, when set, inspects the token afterwards.
struct TokenCase {
  const char* name;
  std::function<ByteVector(const TokenFactory&)> bytes;
  bool verified;
  std::vector<std::string> errors;
  std::function<void(const TokenClass&)> check;
};

// Expected state when the bytes fail before any field is read: numbers zero, texts and roles
// empty, no extra fields, and the type falling back to TT_APPLICATION.
void expectNoFields(const TokenClass& token) {
  EXPECT_EQ(0, token.getSerialID());
  EXPECT_EQ(0, token.getExpirationTime());
  EXPECT_EQ("", token.getApplicationName());
  EXPECT_TRUE(token.getRoles().empty());
  EXPECT_EQ(nullptr, token.getExtraFields());
  EXPECT_EQ(TT_APPLICATION, token.getTokenType());
}

TEST_F(TokenClassTest, BytesGiveVerifiedFlagLogAndFields) {
  const TokenFactory::Edit noUserName = [](Serializer& f) { f.remove("UserName"); };
  // Sizes: 0 and 1 byte give an unverified token with no log and no stored response; 2 up to 68
  // bytes log a size error but keep the bytes. 68 is the 64 signature bytes plus the 4 length
  // bytes, so a token needs at least one byte of text.
  const TokenCase cases[] = {
      {"no bytes",
       [](const TokenFactory&) { return ByteVector(); },
       false,
       {},
       [](const TokenClass& t) { EXPECT_TRUE(t.getRbacServerResponse().empty()); }},
      {"one byte",
       [](const TokenFactory&) { return ByteVector(1, 'x'); },
       false,
       {},
       [](const TokenClass& t) { EXPECT_TRUE(t.getRbacServerResponse().empty()); }},
      {"two bytes",
       [](const TokenFactory&) { return ByteVector(2, 'x'); },
       false,
       {"Token size is too small: 2"},
       [](const TokenClass& t) { EXPECT_EQ(2u, t.getRbacServerResponse().size()); }},
      {"68 bytes",
       [](const TokenFactory&) { return ByteVector(68, 'x'); },
       false,
       {"Token size is too small: 68"},
       [](const TokenClass& t) { EXPECT_EQ(68u, t.getRbacServerResponse().size()); }},
      {"valid",
       [](const TokenFactory& f) { return f.token(EXPIRES); },
       true,
       {},
       [](const TokenClass& t) {
         EXPECT_EQ(0x00abcdef, t.getSerialID());
         EXPECT_EQ(EXPIRES - 28800, t.getAuthenticationTime());
         EXPECT_EQ(EXPIRES, t.getExpirationTime());
         EXPECT_EQ("app name", t.getApplicationName());
         EXPECT_TRUE(t.isApplicationCritical());
         EXPECT_EQ(30, t.getApplicationTimeout());
         EXPECT_EQ("console-1", t.getLocationName());
         EXPECT_FALSE(t.getLocationAuthReq());
         EXPECT_EQ("operator", t.getUserName());
         // The address bytes are signed, so 192 and 168 show up as -64 and -88.
         EXPECT_EQ(ByteVector({-64, -88, 0, 1}), t.getLocationAddress());
         EXPECT_EQ(std::list<std::string>({"Operator", "Expert"}), t.getRoles());
         EXPECT_EQ(nullptr, t.getExtraFields());
         EXPECT_EQ(TT_APPLICATION, t.getTokenType());
       }},
      {"valid, digest signed without DigestInfo",
       [](const TokenFactory& f) {
         // Signed in the key's BARE_DIGEST mode; the token still verifies, so this signature form
         // is accepted too.
         return f.sign(TokenFactory::fieldText(EXPIRES), Testing::TestKey::BARE_DIGEST);
       },
       true,
       {},
       [](const TokenClass& t) { EXPECT_EQ("operator", t.getUserName()); }},
      {"length field big-endian",
       [](const TokenFactory& f) {
         // The length is read little-endian: bytes 00 00 00 40 give 0x40000000 = 1073741824, not
         // 64, so the token is rejected before any field is read.
         return withLength(f.token(EXPIRES), {0, 0, 0, 0x40});
       },
       false,
       {"Signature length isn't correct: 1073741824"},
       expectNoFields},
      {"length field 63",
       [](const TokenFactory& f) {
         // Only a length of exactly 64 passes; 63 is logged and rejected.
         return withLength(f.token(EXPIRES), {63, 0, 0, 0});
       },
       false,
       {"Signature length isn't correct: 63"},
       expectNoFields},
      {"flipped byte in the signed part",
       [](const TokenFactory& f) { return flipped(f.token(EXPIRES), 30); },
       false,
       {"Token signature doesn't verify"},
       expectNoFields},
      {"flipped byte in the signature",
       [](const TokenFactory& f) {
         const ByteVector token = f.token(EXPIRES);
         // size - 10 lands inside the 64-byte signature, which sits just before the final 4 length
         // bytes.
         return flipped(token, token.size() - 10);
       },
       false,
       {"Token signature doesn't verify"},
       expectNoFields},
      {"signature over other bytes",
       [](const TokenFactory& f) {
         ByteVector token = f.token(EXPIRES);
         // A leading space shifts the signed text, so the unchanged signature no longer matches
         // it.
         token.insert(token.begin(), ' ');
         return token;
       },
       false,
       {"Token signature doesn't verify"},
       expectNoFields},
      {"valid signature over a text without UserName",
       [noUserName](const TokenFactory& f) { return f.token(EXPIRES, noUserName); },
       false,
       {"Entry UserName does not exist in the container"},
       [](const TokenClass& t) {
         // Fields read before the fault keep their values, but the token counts as expired.
         EXPECT_EQ(0x00abcdef, t.getSerialID());
         // The token is not verified, so it counts as expired whatever the frame, as the
         // unverified row of ExpiryAroundTheFrame also shows.
         EXPECT_TRUE(t.isTokenExpired(-100000));
       }},
      {"valid signature over a wrongly typed field",
       [](const TokenFactory& f) {
         // ExpirationTime is written as a 64-bit entry; the token reads it as int and logs a type
         // mismatch, and check is null because only the flag and log are compared.
         return f.token(EXPIRES,
                        [](Serializer& s) { s.append("ExpirationTime", static_cast<int64_t>(EXPIRES)); });
       },
       false,
       {"Type mismatch int. Entry ExpirationTime has type long."},
       nullptr},
      {"valid signature over a text that is no field text",
       [](const TokenFactory& f) { return f.sign("not a field text"); },
       false,
       {"strtoint() : Can't convert string not a field text to number"},
       expectNoFields},
      {"valid signature over an empty text",
       [](const TokenFactory& f) { return f.sign(""); },
       false,
       {"Token size is too small: 68"},
       expectNoFields},
      {"valid signature over an empty container",
       [](const TokenFactory& f) { return f.sign("0\n"); },
       false,
       {"Entry SerialId does not exist in the container"},
       expectNoFields},
  };
  // A new LogCapture per case keeps earlier cases' errors out of the comparison. texts(LL_ERROR)
  // must equal the expected list exactly, so an extra or missing error fails the case. A signed
  // empty text still fails the size check, since 68 bytes leave no text.
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const TokenClass token(c.bytes(factory_));
    EXPECT_EQ(c.verified, token.isSignatureVerified());
    EXPECT_EQ(c.errors, log.texts(LL_ERROR));
    // check is null for rows where only the flag and the log matter.
    if (c.check) c.check(token);
  }
}

TEST_F(TokenClassTest, ExtraFieldsVariants) {
  // Turns an Edit for the extra-fields container into an Edit for the main fields: the extra
  // container is serialized to bytes and appended as the byte array ExtraFields, inside the signed
  // text.
  const auto withExtra = [](const TokenFactory::Edit& extra) {
    return [extra](Serializer& fields) {
      const ByteVector bytes = TokenFactory::extraFields(extra);
      fields.appendArray("ExtraFields", bytes.data(), static_cast<unsigned int>(bytes.size()));
    };
  };
  struct ExtraCase {
    const char* name;
    TokenFactory::Edit extra;
    bool verified;
    std::vector<std::string> errors;
    TokenType type;
    int64_t renewTill;
    std::list<std::string> rolesHint;
    std::list<int32_t> rolesLifetime;
  };
  // A missing TokenType, or one stored as int instead of byte, makes the whole token unverified;
  // an unknown value such as 9 is kept as it is.
  const ExtraCase cases[] = {
      {"master with renewal",
       [](Serializer& s) {
         s.append("TokenType", static_cast<signed char>(TT_MASTER));
         s.append("RenewTill", static_cast<int64_t>(1700000123456LL));
         const char* hint[] = {"A", "B"};
         s.appendArray("RolesHint", hint, 2);
         const int32_t lifetimes[] = {60, 120};
         s.appendArray("RolesExpiration", lifetimes, 2);
       },
       true,
       {},
       TT_MASTER,
       1700000123456LL,
       {"A", "B"},
       {60, 120}},
      {"type only",
       [](Serializer& s) { s.append("TokenType", static_cast<signed char>(TT_LOCAL_MASTER)); },
       true,
       {},
       TT_LOCAL_MASTER,
       0,
       {},
       {}},
      {"type unknown to this client",
       [](Serializer& s) { s.append("TokenType", static_cast<signed char>(9)); },
       true,
       {},
       static_cast<TokenType>(9),
       0,
       {},
       {}},
      {"application type",
       [](Serializer& s) { s.append("TokenType", static_cast<signed char>(TT_APPLICATION)); },
       true,
       {},
       TT_APPLICATION,
       0,
       {},
       {}},
      {"no type",
       [](Serializer& s) { s.append("RenewTill", static_cast<int64_t>(5)); },
       false,
       {"Entry TokenType does not exist in the container"},
       TT_APPLICATION,
       0,
       {},
       {}},
      {"type of the wrong entry type",
       [](Serializer& s) { s.append("TokenType", static_cast<int32_t>(1)); },
       false,
       {"Type mismatch byte. Entry TokenType has type int."},
       TT_APPLICATION,
       0,
       {},
       {}},
  };
  for (const ExtraCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const TokenClass token(factory_.token(EXPIRES, withExtra(c.extra)));
    EXPECT_EQ(c.verified, token.isSignatureVerified());
    EXPECT_EQ(c.errors, log.texts(LL_ERROR));
    // Unverified tokens are checked for flag and log only.
    if (!c.verified) continue;
    EXPECT_EQ(c.type, token.getTokenType());
    // ASSERT ends the whole test, not just this case, when extra fields are missing.
    ASSERT_NE(nullptr, token.getExtraFields());
    // The token's type and the extra fields' type must agree.
    EXPECT_EQ(c.type, token.getExtraFields()->getTokenType());
    EXPECT_EQ(c.renewTill, token.getExtraFields()->getRenewTill());
    EXPECT_EQ(c.rolesHint, token.getExtraFields()->getRolesHint());
    EXPECT_EQ(c.rolesLifetime, token.getExtraFields()->getRolesLifetime());
  }
}

// A token with extra fields is printed once. Copies made by copy construction, by assignment over
// a short unverified token, and by self-assignment must print the same text and hold their own
// extra fields.
TEST_F(TokenClassTest, CopiesKeepEveryField) {
  const TokenClass original(factory_.token(EXPIRES, [](Serializer& fields) {
    const ByteVector extra = TokenFactory::extraFields([](Serializer& s) {
      s.append("TokenType", static_cast<signed char>(TT_MASTER));
      const char* hint[] = {"A"};
      s.appendArray("RolesHint", hint, 1);
      const int32_t lifetimes[] = {90};
      s.appendArray("RolesExpiration", lifetimes, 1);
    });
    fields.appendArray("ExtraFields", extra.data(), static_cast<unsigned int>(extra.size()));
  }));
  ASSERT_TRUE(original.isSignatureVerified());
  std::ostringstream expected;
  expected << original;

  const TokenClass copy(original);
  TokenClass assigned(ByteVector(2, 'x'));
  assigned = original;
  TokenClass self(original);
  const TokenClass& alias = self;
  // Assigns through a reference, so the object is assigned to itself and must keep its fields.
  self = alias;
  for (const TokenClass* token : std::vector<const TokenClass*>{&copy, &assigned, &self}) {
    std::ostringstream printed;
    printed << *token;
    EXPECT_EQ(expected.str(), printed.str());
    EXPECT_EQ(original.getRbacServerResponse(), token->getRbacServerResponse());
    EXPECT_EQ(TT_MASTER, token->getTokenType());
    ASSERT_NE(nullptr, token->getExtraFields());
    // Different pointers: the extra fields are duplicated, not shared with the original.
    EXPECT_NE(original.getExtraFields(), token->getExtraFields());
    EXPECT_EQ(std::list<std::string>({"A"}), token->getExtraFields()->getRolesHint());
    EXPECT_EQ(std::list<int32_t>({90}), token->getExtraFields()->getRolesLifetime());
  }
  // A token without extra fields clears them on assignment.
  assigned = TokenClass(factory_.token(EXPIRES));
  EXPECT_EQ(nullptr, assigned.getExtraFields());
  EXPECT_EQ(TT_APPLICATION, assigned.getTokenType());
}

TEST_F(TokenClassTest, ExpiryAroundTheFrame) {
  // From here on isTokenExpired reads fakeNow instead of the real time, until the source is
  // cleared at the end.
  Clock::setSource(&fakeClock);
  const TokenClass token(factory_.token(EXPIRES));
  const TokenClass unverified(ByteVector(2, 'x'));
  // Expires at 2147483647. With frame -10 the limit is 2147483657, so now 2147483650 is valid and
  // 2147483658 is not. Frame -2147483648 raises the limit to 4294967295, and frame 2147483647
  // lowers it to 0.
  const TokenClass latest(factory_.token(2147483647));
  // A verified token is expired when now > expiration - frame: with frame 60, EXPIRES - 60 is
  // still valid and EXPIRES - 59 is not. With frame -10 it lasts until EXPIRES + 10. An unverified
  // token is always expired.
  const struct {
    const TokenClass* token;
    int64_t now;
    int32_t frame;
    bool expired;
  } cases[] = {
      {&token, EXPIRES - 61, 60, false},
      {&token, EXPIRES - 60, 60, false},
      {&token, EXPIRES - 59, 60, true},
      {&token, EXPIRES, 0, false},
      {&token, EXPIRES + 1, 0, true},
      {&token, EXPIRES + 9, -10, false},
      {&token, EXPIRES + 11, -10, true},
      {&unverified, 0, -2147483647, true},
      // No 32-bit overflow of the expiration time less the frame.
      {&latest, 2147483650LL, -10, false},
      {&latest, 2147483658LL, -10, true},
      {&latest, 0, -2147483647 - 1, false},
      {&latest, 1, 2147483647, true},
  };
  for (const auto& c : cases) {
    fakeNow = c.now;
    EXPECT_EQ(c.expired, c.token->isTokenExpired(c.frame)) << c.now << " frame " << c.frame;
  }
  // Clears the fake source.
  Clock::setSource(nullptr);
}

TEST_F(TokenClassTest, PrintsEveryField) {
  // Times print in local time, so TZ is set to UTC and tzset applied to get fixed text. The old
  // value, or its absence, is put back at the end.
  const char* oldTz = std::getenv("TZ");
  const std::string savedTz = oldTz != nullptr ? oldTz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  std::ostringstream printed;
  // Chaining << true checks that the operator returns the stream and leaves boolalpha unset: the
  // bool prints as 1.
  printed << TokenClass(factory_.token(EXPIRES)) << true;
  // The length line uses a second token made from the same arguments, which must come out the same
  // size.
  EXPECT_EQ("Token length:        " + std::to_string(factory_.token(EXPIRES).size()) +
                "\n"
                "SerialId:            0x00abcdef\n"
                "AuthenticationTime:  2023.11.14 14:13:20\n"
                "ExpirationTime:      2023.11.14 22:13:20\n"
                "ApplicationName:     app name\n"
                "ApplicationCritical: true\n"
                "ApplicationTimeout:  30\n"
                "LocationName:        console-1\n"
                "LocationAddress:     192.168.0.1\n"
                "LocationAuthReq:     false\n"
                "UserName:            operator\n"
                "Roles: Operator, Expert\n"
                "Signature verifies:  true\n"
                "1",
            printed.str());
  if (oldTz != nullptr) {
    setenv("TZ", savedTz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Runs without the fixture, so no TokenFactory exists yet. With the key path set to a missing
// file, construction throws even for empty bytes, where no size error is logged.
TEST(TokenClassKeyTest, MissingKeyFileThrowsUntilItIsInstalled) {
  const std::string absent = Testing::absentKeyFile();
  PublicKey::resetServerPublicKey(absent);
  for (const ByteVector& bytes : {ByteVector(), ByteVector(100, 'x')}) {
    try {
      TokenClass token(bytes);
      FAIL() << "no exception";
    } catch (const ExceptionRBAC& e) {
      EXPECT_EQ("Error opening file with public key: " + absent, e.getMessage());
    }
  }
  try {
    TokenClass::createEmptyToken();
    FAIL() << "no exception";
  } catch (const ExceptionRBAC&) {
  }
  // Once a TokenFactory exists, the same calls succeed and its tokens verify.
  TokenFactory factory;
  const std::unique_ptr<TokenClass> empty = TokenClass::createEmptyToken();
  // The empty token is unverified and stores no response bytes.
  EXPECT_FALSE(empty->isSignatureVerified());
  EXPECT_TRUE(empty->getRbacServerResponse().empty());
  EXPECT_TRUE(TokenClass(factory.token(EXPIRES)).isSignatureVerified());
}

TEST(TokenClassKeyTest, LowExponentForgeryDoesNotVerify) {
  // An exponent-3 key is written to a temp file and installed as the server key.
  const Testing::TestKey weakKey(3);
  Testing::TempFile keyFile("weak-server-key.txt");
  keyFile.write(weakKey.keyFileText());
  PublicKey::resetServerPublicKey(keyFile.path());

  std::string text;
  ByteVector forged;
  // forgeLowExponentSignature throws for an even digest, so the serial number is stepped until the
  // text's digest is odd.
  for (int32_t serial = 0; forged.empty(); ++serial) {
    text = TokenFactory::fieldText(EXPIRES, [serial](Serializer& s) { s.append("SerialId", serial); });
    try {
      forged = Testing::forgeLowExponentSignature(ByteVector(text.begin(), text.end()));
    } catch (const std::runtime_error&) {
      // even digest: try the next serial number
    }
  }
  ByteVector bytes(text.begin(), text.end());
  bytes.insert(bytes.end(), forged.begin(), forged.end());
  // Signature length 64, little-endian.
  bytes.insert(bytes.end(), {64, 0, 0, 0});
  const TokenClass token(bytes);
  // The forged signature matches only the digest in its last 20 bytes, so the token must stay
  // unverified with no fields read.
  EXPECT_FALSE(token.isSignatureVerified());
  EXPECT_EQ("", token.getUserName());
  // Points the key path back at a missing file, so the weak key does not stay installed.
  PublicKey::resetServerPublicKey(Testing::absentKeyFile());
}

}  // namespace
}  // namespace RBAC
