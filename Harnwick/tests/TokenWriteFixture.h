#ifndef HARNWICK_TESTS_TOKENWRITEFIXTURE_H
#define HARNWICK_TESTS_TOKENWRITEFIXTURE_H

#include <cstdint>
#include <string>

#include "IntegerVar.hxx"
#include "TokenFixture.h"
#include "WriteRoadFixture.h"
#include "qelAppToken.h"

// The write road with the access-control servers of the token tests beside
// it and the driver's rbac_Token element connected, so that users' tokens
// arrive as the platform delivers them.
class TokenWriteFixture : public WriteRoadFixture {
 protected:
  // The token fixture as a part: its servers, key and tokens.
  class Servers : public TokenFixture {
   public:
    using LoginFixture::SetUpTestSuite;
    using LoginFixture::TearDownTestSuite;
    using TokenFixture::SetUp;
    using TokenFixture::TearDown;
    using TokenFixture::appToken;
    using TokenFixture::charList;
    using TokenFixture::shownForms;
    using TokenFixture::tokenFor;
    using TokenFixture::valueText;

    // Every login is answered with the application token.
    void answerLogins() { server_->setDefaultReply(reply("{APP}")); }

   private:
    // Never run as a test of its own.
    void TestBody() override {}
  };

  static void SetUpTestSuite() { Servers::SetUpTestSuite(); }
  static void TearDownTestSuite() { Servers::TearDownTestSuite(); }

  // The servers first: their set-up resets the library that the road's fills.
  void SetUp() override {
    servers_.SetUp();
    WriteRoadFixture::SetUp();
    internal(theRsrc.m_cfgRbacToken, "drv.rbacToken", DPELEMENT_DYNCHAR);
  }

  void TearDown() override {
    WriteRoadFixture::TearDown();
    servers_.TearDown();
  }

  // Turn 1: with access control on, the application token by location into
  // the service (the application-token thread's first step); the handles are
  // opened and the platform gives the user's token for the connection text
  // (none when empty). Turn 2: `laterMs` pass on the driver's clock and the
  // value 5 is written to D.mode. Turn 4 writes the set result. Each turn
  // ends with the user-token thread's scan (access control on only) and a
  // sender pass. False when the login failed.
  static bool writeWithToken(const std::string& address, const RBAC::ByteVector& token, int64_t laterMs) {
    bool loggedIn = !theRsrc.m_cfgUseRbac;
    run(4, [&](uint64_t turn) {
      if (turn == 1) {
        if (theRsrc.m_cfgUseRbac) {
          loggedIn = qelAppToken(theService->m_kivService, theService->m_Rbac, theRsrc.m_cfgAppRbac, false).login();
        }
        subscriberTurn();
        if (!token.empty()) {
          Platform::writeAsOtherManager("drv.rbacToken", Servers::charList(Servers::valueText(address, token)));
        }
      }
      if (turn == 2) {
        PlatformClock::advance(laterMs);
        Platform::writeAsOtherManager("D.mode", IntegerVar(5));
      }
      if (theRsrc.m_cfgUseRbac) theTokens.removeExpired();
      sendQueued();
    });
    return loggedIn;
  }

  Servers servers_;
};

#endif
