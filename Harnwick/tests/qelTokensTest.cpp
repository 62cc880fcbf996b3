// Users' tokens from rbac_Token values: how a value is split and stored, the
// scan that drops them after their second, and the lookup for a set.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "LoggedLine.h"
#include "PublicKey.h"
#include "TokenFixture.h"
#include "kivData.h"

namespace {

using RBAC::ByteVector;

// Connections D$P, D$Q and D$R are registered: log lines name their addresses.
class UserTokens : public TokenFixture {
 protected:
  void SetUp() override {
    TokenFixture::SetUp();
    for (const char* property : {"P", "Q", "R"}) registerConnection("D", property);
  }

  void TearDown() override {
    theConn.rm();
    TokenFixture::TearDown();
  }
};

// The token bytes the lookup copies for the address, or none.
ByteVector tokenSent(const char* address) {
  kivData request;
  const bool put = theTokens.putToken2Kiv(address, request);
  EXPECT_EQ(put, request.contains("_rbac.fullToken")) << address;
  if (!put) return ByteVector();
  kivCount count = 0;
  const signed char* bytes = request.getByteArray("_rbac.fullToken", count);
  return ByteVector(bytes, bytes + count);
}

TEST_F(UserTokens, ValuesAreSplitAtTheFirstZeroByte) {
  const ByteVector token = tokenFor(3600);
  const struct {
    const char* name;
    std::string characters;
    const char* address;
    bool usable;
  } cases[] = {
      {"address, zero byte, token", valueText("D$P", token), "D$P", true},
      {"no zero byte: all of it is the address, no token bytes", "D$P", "D$P", false},
      {"empty value", "", "", false},
      {"zero byte first", valueText("", token), "", true},
      {"token bytes that are no token", valueText("D$P", ByteVector{1, 0, 2}), "D$P", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    theTokens.clear();
    theTokens.take(charList(c.characters));
    EXPECT_EQ(theTokens.size(), 1u);
    EXPECT_TRUE(theTokens.contains(c.address));
    EXPECT_EQ(tokenSent(c.address), c.usable ? token : ByteVector());
  }
}

TEST_F(UserTokens, ANewValueReplacesTheAddresssToken) {
  const ByteVector first = tokenFor(3600);
  const ByteVector second = tokenFor(7200);
  theTokens.take(charList(valueText("D$P", first)));
  theTokens.take(charList(valueText("D$Q", first)));
  theTokens.take(charList(valueText("D$P", second)));
  EXPECT_EQ(theTokens.size(), 2u);
  EXPECT_EQ(tokenSent("D$P"), second);
  EXPECT_EQ(tokenSent("D$Q"), first);
  // An unusable token replaces a usable one too.
  theTokens.take(charList("D$P"));
  EXPECT_EQ(tokenSent("D$P"), ByteVector());
}

// Only a token within its second, verified and not about to expire goes out with a set.
TEST_F(UserTokens, OnlyALiveVerifiedTokenIsCopiedIntoARequest) {
  ByteVector unverified = tokenFor(3600);
  unverified[3] ^= 1;
  const struct {
    const char* name;
    ByteVector token;  // empty: no value for the address
    int64_t laterMs;
    bool sent;
  } cases[] = {
      {"no token", {}, 0, false},
      {"valid", tokenFor(3600), 0, true},
      {"valid, at the end of its life", tokenFor(3600), 999, true},
      {"unverified", unverified, 0, false},
      {"expiring within 30 s", tokenFor(20), 0, false},
      {"past its end of life, not yet scanned", tokenFor(3600), 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    theTokens.clear();
    if (!c.token.empty()) theTokens.take(charList(valueText("D$P", c.token)));
    PlatformClock::advance(c.laterMs);
    EXPECT_EQ(tokenSent("D$P"), c.sent ? c.token : ByteVector());
    EXPECT_EQ(tokenSent("D$Q"), ByteVector());
  }
}

TEST_F(UserTokens, ScanRemovesTokensAfterTheirSecond) {
  theRsrc.m_cfgUseRbac = true;
  theRsrc.setArgs("-m 0x40");
  theTokens.take(charList(valueText("D$P", tokenFor(3600))));
  PlatformClock::advance(999);
  std::string out = printed([] { theTokens.removeExpired(); });
  EXPECT_EQ(out, "");
  EXPECT_TRUE(theTokens.contains("D$P"));
  PlatformClock::advance(51);
  out = printed([] { theTokens.removeExpired(); });
  EXPECT_EQ(out, "(INFO at 2023.11.14 22:13:21.050) RBAC user token of D$P has been removed\n");
  EXPECT_EQ(theTokens.size(), 0u);
}

// A token's second is a duration: a clock set back ten minutes does not keep it in use.
TEST_F(UserTokens, AClockSetBackDoesNotLengthenATokensSecond) {
  theRsrc.m_cfgUseRbac = true;
  const ByteVector token = tokenFor(3600);
  theTokens.take(charList(valueText("D$P", token)));
  // The seam, read all the time in the driver, sees the step at once.
  PlatformClock::useVirtual(START_MS - 600000);
  steadyTimeMs();
  PlatformClock::advance(999);
  EXPECT_EQ(tokenSent("D$P"), token);
  theTokens.removeExpired();
  EXPECT_TRUE(theTokens.contains("D$P"));
  PlatformClock::advance(1);
  EXPECT_EQ(tokenSent("D$P"), ByteVector());
  theTokens.removeExpired();
  EXPECT_EQ(theTokens.size(), 0u);
}

TEST_F(UserTokens, TokensExpiringTogetherGoInOneScan) {
  theRsrc.m_cfgUseRbac = true;
  theRsrc.setArgs("-m 0x40");
  theTokens.take(charList(valueText("D$Q", tokenFor(3600))));
  PlatformClock::advance(10);
  theTokens.take(charList(valueText("D$P", tokenFor(3600))));
  theTokens.take(charList(valueText("D$R", tokenFor(3600))));
  PlatformClock::advance(1000);
  const std::string out = printed([] { theTokens.removeExpired(); });
  EXPECT_EQ(out,
            "(INFO at 2023.11.14 22:13:21.010) RBAC user token of D$P has been removed\n"
            "(INFO at 2023.11.14 22:13:21.010) RBAC user token of D$Q has been removed\n"
            "(INFO at 2023.11.14 22:13:21.010) RBAC user token of D$R has been removed\n");
  EXPECT_EQ(theTokens.size(), 0u);
}

// Without access control no scan runs: the next value takes the old ones away.
TEST_F(UserTokens, WithoutAccessControlTheNextValuePrunes) {
  for (const bool useRbac : {false, true}) {
    SCOPED_TRACE(useRbac ? "access control on" : "access control off");
    theTokens.clear();
    theRsrc.m_cfgUseRbac = useRbac;
    theRsrc.setArgs("-m 0x40");
    theTokens.take(charList(valueText("D$P", tokenFor(3600))));
    PlatformClock::advance(500);
    theTokens.take(charList(valueText("D$Q", tokenFor(3600))));
    PlatformClock::advance(500);
    const std::string out = printed([this] { theTokens.take(charList(valueText("D$R", tokenFor(3600)))); });
    EXPECT_EQ(theTokens.contains("D$P"), useRbac);
    EXPECT_TRUE(theTokens.contains("D$Q"));
    EXPECT_TRUE(theTokens.contains("D$R"));
    EXPECT_EQ(out.find("RBAC user token of D$P has been removed\n") != std::string::npos, !useRbac) << out;
  }
}

// The received line shows the token's summary; no line shows its bytes, in any form.
TEST_F(UserTokens, LogLinesNameTheTokenButNeverShowIt) {
  theRsrc.setArgs("-m 0x68");
  const ByteVector token = tokenFor(3600);
  std::string out = printed([&] { theTokens.take(charList(valueText("D$P", token))); });
  EXPECT_EQ(out,
            "(INFO at 2023.11.14 22:13:20.000) RBAC user token: received for D$P\n"
            "        Application: app name\n"
            "               User: operator\n"
            "    Expiration time: 2023.11.14 23:13:20.000\n"
            "    Available roles: Operator, Expert\n");
  // An address that is no connection's text form is told by its length only.
  out += printed([&] { theTokens.take(charList(valueText("D$X", token))); });
  EXPECT_NE(out.find(") RBAC user token: received for <address of 3 bytes>\n"), std::string::npos) << out;
  PlatformClock::advance(1000);
  out += printed([] { theTokens.removeExpired(); });
  for (const std::string& form : shownForms(token)) EXPECT_EQ(out.find(form), std::string::npos) << out;
}

// A token written without its address is split at its first zero byte, in
// its signature or in the signature's length: the part before, most of the
// token, is no connection's address, and the lines give only its length.
TEST_F(UserTokens, ATokenWrittenWithoutItsAddressIsNeverLogged) {
  theRsrc.m_cfgUseRbac = true;
  theRsrc.setArgs("-m 0x40");
  // Text | signature of 64 bytes | the length 40 00 00 00.
  const auto zeroInSignature = [](const ByteVector& token) {
    return std::find(token.end() - 68, token.end() - 4, 0) != token.end() - 4;
  };
  ByteVector signatureWithZero;
  ByteVector signatureWithout;
  for (int32_t later = 3600; signatureWithZero.empty() || signatureWithout.empty(); ++later) {
    const ByteVector token = tokenFor(later);
    (zeroInSignature(token) ? signatureWithZero : signatureWithout) = token;
  }
  for (const ByteVector& token : {signatureWithout, signatureWithZero}) {
    SCOPED_TRACE(zeroInSignature(token) ? "zero byte in the signature" : "no zero byte in the signature");
    theTokens.clear();
    const std::string bare(token.begin(), token.end());
    const std::string shown = "<address of " + std::to_string(bare.find('\0')) + " bytes>";
    std::string out = printed([&] { theTokens.take(charList(bare)); });
    PlatformClock::advance(1000);
    out += printed([] { theTokens.removeExpired(); });
    EXPECT_NE(out.find(") RBAC user token of " + shown + " has been removed\n"), std::string::npos) << out;
    for (const std::string& form : shownForms(token)) EXPECT_EQ(out.find(form), std::string::npos) << out;
    for (size_t at = 0; at + 16 <= bare.size(); ++at) {
      ASSERT_EQ(out.find(bare.substr(at, 16)), std::string::npos) << "token bytes from " << at << "\n" << out;
    }
  }
}

TEST_F(UserTokens, TokensThatCannotBeMadeOrSummedAreWarnings) {
  theRsrc.setArgs("-m 0x40");
  const ByteVector nameless = factory_.token(static_cast<int32_t>(NOW) + 3600,
                                             [](Zavo::Serializer::Serializer& f) { f.remove("ApplicationName"); });
  std::string out = printed([&] { theTokens.take(charList(valueText("D$P", nameless))); });
  expectLogged(out.substr(out.find(") ") + 2), "rbacToken::getApp ex - unknown RBAC application");
  EXPECT_EQ(out.rfind("(WARN at ", 0), 0u) << out;
  EXPECT_TRUE(theTokens.contains("D$P")) << "stored before its summary failed";

  RBAC::PublicKey::resetServerPublicKey(RBAC::Testing::absentKeyFile());
  out = printed([&] { theTokens.take(charList(valueText("D$Q", tokenFor(3600)))); });
  factory_.install();
  EXPECT_EQ(out.rfind("(WARN at ", 0), 0u) << out;
  EXPECT_FALSE(theTokens.contains("D$Q"));
}

}  // namespace
