#ifndef HARNWICK_TESTS_TOKENFIXTURE_H
#define HARNWICK_TESTS_TOKENFIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "Base64Decoder.h"
#include "CharVar.hxx"
#include "DrvHooks.h"
#include "DynVar.hxx"
#include "LoginFixture.h"
#include "ManClock.h"
#include "PlatformClock.hxx"
#include "Printed.h"
#include "ScopedTimeZone.hxx"
#include "ZavoSim.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"
#include "qelTokens.h"

// The access-control servers on loopback with the tests' token key, the
// driver's clock on virtual time at the servers' NOW, no user tokens, and a
// fresh client library.
class TokenFixture : public RBAC::Testing::LoginFixture {
 public:
  static constexpr int64_t START_MS = NOW * 1000;

 protected:
  void SetUp() override {
    LoginFixture::SetUp();
    PlatformClock::useVirtual(START_MS);
    ManClock::bind(&PlatformClock::nowMs);
    s_Exit = false;
    ZavoSim::reset();
    theTokens.clear();
  }

  void TearDown() override {
    theTokens.clear();
    theRsrc.setArgs("-m 0");
    theRsrc.m_cfgUseRbac = false;
    theRsrc.m_cfgTestRbac = false;
    s_Exit = false;
    ZavoSim::reset();
    ManClock::bind(nullptr);
    PlatformClock::useSystem();
    LoginFixture::TearDown();
  }

  // Registers a connection with the text form device$property, so that log
  // lines name it; the caller's TearDown empties theConn.
  static void registerConnection(const char* device, const char* property) {
    auto conn = std::make_unique<qelConn>(true);
    conn->m_Device = common::strdup(device);
    conn->m_Property = common::strdup(property);
    theConn.add(conn.release());
  }

  // A rbac_Token value of these characters.
  static DynVar charList(const std::string& characters) {
    DynVar list(CHAR_VAR);
    for (char c : characters) list.append(CharVar(c));
    return list;
  }
  // The characters of a value for the address: the address, a zero byte and the token.
  static std::string valueText(const std::string& address, const RBAC::ByteVector& token) {
    return address + '\0' + std::string(token.begin(), token.end());
  }
  // A verified token for the servers' NOW + seconds.
  RBAC::ByteVector tokenFor(int32_t seconds) const { return factory_.token(static_cast<int32_t>(NOW) + seconds); }
  // The application token the servers answer a login with ({APP}).
  RBAC::ByteVector appToken() const {
    RBAC::ByteVector bytes;
    Zavo::Util::Base64Decoder::decodeBase64(replies_.at("APP"), bytes);
    return bytes;
  }
  // The forms in which a log line could give a token away: raw, Base64 and hex.
  static std::vector<std::string> shownForms(const RBAC::ByteVector& token) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (signed char b : token) {
      hex += digits[(static_cast<unsigned char>(b) >> 4) & 0xF];
      hex += digits[static_cast<unsigned char>(b) & 0xF];
    }
    return {std::string(token.begin(), token.end()), Zavo::Util::Base64Decoder::encodeBase64(token), hex};
  }

 private:
  ScopedTimeZone zone_{"UTC0"};
};

#endif
