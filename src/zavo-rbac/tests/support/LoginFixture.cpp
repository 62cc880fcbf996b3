/*
 * Prepares each login test with a fake clock, a fresh loopback HTTPS server that the library's
 * server settings point at, and a table of named replies built from tokens signed by the fixture's
 * own TokenFactory. SetUpTestSuite makes the one certificate every test shares, and it must run
 * before restartServer dereferences it. SetUp sets the clock, starts the server and fills
 * replies_; TearDown undoes server, settings and clock in that order.
 */
#include "LoginFixture.h"

#include <cstdlib>

#include "Base64Decoder.h"
#include "CurlWrapper.h"
#include "RbacClock.h"
#include "ServerSettings.h"
#include "SystemUtils.h"

namespace RBAC {
namespace Testing {

namespace {

using Zavo::Serializer::Serializer;

// Clock source for the library; fakeNow is atomic, so a test can move time while another thread
// reads it.
int64_t fakeClock() {
  return LoginFixture::fakeNow;
}

std::string base64(const ByteVector& bytes) {
  return Zavo::Util::Base64Decoder::encodeBase64(bytes);
}

// The edit's fields are serialized on their own and stored as one nested "ExtraFields" byte array,
// not as top-level fields; the lambda keeps its own copy of the edit.
TokenFactory::Edit withExtra(const TokenFactory::Edit& extra) {
  return [extra](Serializer& fields) {
    const ByteVector bytes = TokenFactory::extraFields(extra);
    fields.appendArray("ExtraFields", bytes.data(), static_cast<unsigned int>(bytes.size()));
  };
}

}  // namespace

// SetUp stores NOW again before each test, since a test may have moved it.
std::atomic<int64_t> LoginFixture::fakeNow(LoginFixture::NOW);
TestCertificate* LoginFixture::certificate_ = nullptr;

void LoginFixture::SetUpTestSuite() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(name);
  certificate_ = new TestCertificate("login-server");
}

void LoginFixture::TearDownTestSuite() {
  delete certificate_;
}

void LoginFixture::SetUp() {
  fakeNow = NOW;
  Clock::setSource(&fakeClock);
  restartServer();

  // With NOW 1700000000 the application and master tokens expire at 1700003600, one hour after the
  // fake now.
  const int32_t expires = static_cast<int32_t>(NOW) + 3600;
  const ByteVector app = factory_.token(expires);
  const ByteVector master = factory_.token(expires, withExtra([](Serializer& s) {
                                             s.append("TokenType", static_cast<signed char>(1));
                                             const char* hint[] = {"A", "B 2"};
                                             s.appendArray("RolesHint", hint, 2);
                                             const int32_t lifetimes[] = {60, 120};
                                             s.appendArray("RolesExpiration", lifetimes, 2);
                                           }));
  // Expires 100 s after NOW, while RenewTill is in milliseconds: (1700000000 + 86400) * 1000 =
  // 1700086400000.
  const ByteVector renewable =
      factory_.token(static_cast<int32_t>(NOW) + 100, withExtra([](Serializer& s) {
                       s.append("TokenType", static_cast<signed char>(0));
                       s.append("RenewTill", static_cast<int64_t>(NOW + 86400) * 1000);
                     }));
  ByteVector unverified = app;
  // Byte 10 lies in the signed field text, so flipping its low bit changes the digest and the
  // attached signature no longer matches.
  unverified[10] ^= 1;
  replies_ = {{"APP", base64(app)},
              {"MASTER", base64(master)},
              {"RENEWABLE", base64(renewable)},
              {"UNVERIFIED", base64(unverified)}};
  std::string account;
  Zavo::Util::SystemUtils::getUser(account);
  replies_["account"] = CurlWrapper::urlEncode(account);
  for (const char* name : {"APP", "MASTER", "RENEWABLE"}) {
    replies_[std::string("origin:") + name] = CurlWrapper::urlEncode(replies_[name]);
  }
}

void LoginFixture::restartServer(HttpsTestServer::Mode mode) {
  // The new server gets a new port, so the settings are pushed again on every call; both host
  // lists reach that one port.
  server_.reset(new HttpsTestServer(*certificate_, mode));
  ServerSettings settings;
  settings.workHosts = {"localhost"};
  settings.testHost = "127.0.0.1";
  settings.port = server_->port();
  settings.caFile = certificate_->caFile();
  // The library's own time-outs: a server that answers never waits for them,
  // while bounds of a few seconds are shorter than the loopback's own
  // retransmissions on a loaded machine. A test of a silent server sets its own.
  ServerSettings::set(settings);
}

void LoginFixture::TearDown() {
  server_.reset();
  ServerSettings::set(ServerSettings());
  Clock::setSource(nullptr);
}

std::string LoginFixture::expand(const std::string& text) const {
  std::string result = text;
  for (const auto& entry : replies_) {
    const std::string placeholder = "{" + entry.first + "}";
    // Searching on past the inserted text keeps a reply from being expanded again; "{APP}{APP}"
    // becomes the APP text twice.
    for (size_t at = result.find(placeholder); at != std::string::npos; at = result.find(placeholder, at)) {
      result.replace(at, placeholder.size(), entry.second);
      at += entry.second.size();
    }
  }
  return result;
}

}  // namespace Testing
}  // namespace RBAC
