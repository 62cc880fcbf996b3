// Users' tokens on sets: a token the platform gave for a connection flagged
// for access control goes out with the set while it is usable; in every other
// case the set goes out without it. No log line gives a token away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TokenWriteFixture.h"

namespace {

using RBAC::ByteVector;
using TokenWrite = TokenWriteFixture;

// The connection text of both addresses below: the flag is no part of it.
constexpr const char* CONNECTION = "PS1$Setting";
constexpr const char* TOKEN_TAG = "_rbac.fullToken";

// The token entry of the set, or none.
ByteVector tokenEntry(const SimSetRequest& set) {
  if (!set.entries.contains(TOKEN_TAG)) return ByteVector();
  kivCount count = 0;
  const signed char* bytes = set.entries.getByteArray(TOKEN_TAG, count);
  return ByteVector(bytes, bytes + count);
}

TEST_F(TokenWrite, SetCarriesOnlyAUsableTokenOfAFlaggedConnection) {
  ByteVector unverified = servers_.tokenFor(3600);
  unverified[3] ^= 1;
  const struct {
    const char* name;
    ByteVector token;  // empty: the platform gave none
    int64_t laterMs;   // driver's clock from the token's arrival to the write
    bool usable;
  } tokens[] = {
      {"no token", {}, 0, false},
      {"valid", servers_.tokenFor(3600), 0, true},
      {"unverified", unverified, 0, false},
      {"expiring within 30 s", servers_.tokenFor(20), 0, false},
      {"past its end of life", servers_.tokenFor(3600), 1000, false},
  };
  for (const bool flagged : {false, true}) {
    for (const bool accessControl : {false, true}) {
      for (const auto& t : tokens) {
        SCOPED_TRACE(std::string(flagged ? "rbac address, " : "plain address, ") +
                     (accessControl ? "access control on, " : "access control off, ") + t.name);
        TearDown();
        SetUp();
        theRsrc.m_cfgUseRbac = accessControl;
        servers_.answerLogins();
        output("D.mode", DPELEMENT_INT, flagged ? "PS1$Setting:::::rbac$mode" : "PS1$Setting$mode", 2003);
        EXPECT_TRUE(writeWithToken(CONNECTION, t.token, t.laterMs));
        EXPECT_EQ(ZavoSim::token(), accessControl ? servers_.appToken() : ByteVector());
        const std::vector<SimSetRequest> sets = ZavoSim::setRequests();
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].entries.extractInt("mode"), 5);
        EXPECT_EQ(tokenEntry(sets[0]), flagged && t.usable ? t.token : ByteVector());
        EXPECT_EQ(setsOf("drv.setMess"), std::vector<std::string>{"kivSet: PS1$Setting - ok"});
        // The scan drops a token past its end of life; without access control it waits for the next value.
        const bool kept = !t.token.empty() && !(accessControl && t.laterMs > 0);
        EXPECT_EQ(theTokens.contains(CONNECTION), kept);
      }
    }
  }
}

// With the set trace and the token category on, the trace shows the entry
// hidden; neither the user's nor the application's token is in any line.
TEST_F(TokenWrite, NoLogLineGivesATokenAway) {
  theRsrc.setArgs("-m 0x69 -f *");
  theRsrc.m_cfgUseRbac = true;
  servers_.answerLogins();
  output("D.mode", DPELEMENT_INT, "PS1$Setting:::::rbac$mode", 2003);
  const ByteVector token = servers_.tokenFor(3600);
  bool loggedIn = false;
  const std::string out = printed([&] { loggedIn = writeWithToken(CONNECTION, token, 0); });

  ASSERT_TRUE(loggedIn);
  ASSERT_EQ(ZavoSim::setRequests().size(), 1u);
  ASSERT_EQ(tokenEntry(ZavoSim::setRequests()[0]), token);
  EXPECT_NE(out.find(") RBAC user token: received for PS1$Setting\n"), std::string::npos) << out;
  EXPECT_NE(out.find(") Sync set Zavo propery PS1$Setting\n\tmode <Int>: 5\n\t_rbac.fullToken <Byte[]>: ****\n"),
            std::string::npos)
      << out;
  for (const ByteVector& shown : {token, servers_.appToken()}) {
    for (const std::string& form : Servers::shownForms(shown)) EXPECT_EQ(out.find(form), std::string::npos) << out;
  }
}

}  // namespace
