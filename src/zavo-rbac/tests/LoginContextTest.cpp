/*
 * Checks LoginContext's login chains against the HTTPS test server that LoginFixture restarts for
 * each case. A case names a configuration, a setup of reader, picker and options, the scripted
 * replies, and expects the exact form bodies sent, the failure text, the warnings and the type of
 * the resulting token. Placeholders such as {APP} or {MASTER} pick tokens for replies, and
 * {account} and {origin:...} in expected bodies are filled in by expand. Further tests cover reuse
 * of a valid token, renewal of an expired renewable one, the test configurations, flags and
 * lifetimes, the one-call login and the server lists.
 */
#include "LoginContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "LoginFixture.h"
#include "PublicKey.h"
#include "ServerSettings.h"

namespace RBAC {
namespace {

using Testing::HttpsTestServer;
using Testing::LogCapture;
using Testing::LoginFixture;
using Zavo::Log::Level::LL_WARNING;

class FixedCredentials : public CredentialsReader {
 public:
  // The space and '&' show the encoding: the user name becomes jo%20doe, while the password has
  // every byte as '%' and lower-case hex, %70%26%73%73.
  void readCredentials(std::string& userName, std::string& password) override {
    userName = "jo doe";
    password = "p&ss";
  }
};

// Picks the given roles whatever is offered, and remembers the offer.
class FixedRoles : public RolePicker {
 public:
  FixedRoles(std::list<std::string> roles, std::string* offer) : roles_(std::move(roles)), offer_(offer) {}
  bool pickRoles(const std::list<std::string>& hint, const std::list<int32_t>& lifetimes,
                 std::list<std::string>& roles) override {
    *offer_ = "";
    for (const std::string& role : hint) *offer_ += role + ";";
    for (int32_t lifetime : lifetimes) *offer_ += std::to_string(lifetime) + ";";
    roles = roles_;
    return true;
  }

 private:
  std::list<std::string> roles_;
  std::string* offer_;
};

class LoginContextTest : public LoginFixture {};

struct LoginCase {
  const char* name;
  Configuration configuration;
  std::function<void(LoginContext&)> setUp;
  std::vector<std::string> replies;  // bodies of 200 answers, or a whole status line and body after "!"
  std::vector<std::string> requests;
  std::string failure;  // empty: the login succeeds
  std::vector<std::string> warnings;
  TokenType tokenType;
};

void reader(LoginContext& c) {
  c.setCredentialsReader(std::unique_ptr<CredentialsReader>(new FixedCredentials));
}

const char* const EXPLICIT_BODY =
    "AccountName={account}&Application=my%20app&Password=%70%26%73%73&TokenFormat=TEXT&UserName=jo%20doe";
// 1440 is the default single-sign-on lifetime, and TokenType=1 is TT_MASTER.
const char* const MASTER_BODY =
    "AccountName={account}&Application=my%20app&Lifetime=1440&Password=%70%26%73%73&TokenFormat=TEXT&"
    "TokenType=1&"
    "UserName=jo%20doe";
// A location login sends neither user name nor password.
const char* const LOCATION_BODY = "AccountName={account}&Application=my%20app&TokenFormat=TEXT";
// A renewal names the master token as Origin and carries no account.
const char* const RENEW_MASTER_BODY = "Application=my%20app&Origin={origin:MASTER}&TokenFormat=TEXT";

TEST_F(LoginContextTest, ChainsSendTheirFormsAndTakeTheAnswers) {
  std::string offer;
  // Builds a setUp that installs the reader and a picker choosing the given roles.
  const auto picker = [&offer](std::list<std::string> roles) {
    return [&offer, roles](LoginContext& c) {
      reader(c);
      c.setRolePicker(std::unique_ptr<RolePicker>(new FixedRoles(roles, &offer)));
    };
  };
  const std::string unauthorized = "HTTP/1.1 403 Forbidden";
  const LoginCase cases[] = {
      {"location login", LOCATION, nullptr, {"{APP}"}, {LOCATION_BODY}, "", {}, TT_APPLICATION},
      {"default chain, location login", DEFAULT, nullptr, {"{APP}"}, {LOCATION_BODY}, "", {}, TT_APPLICATION},
      {"default chain, untrusted location, no reader",
       DEFAULT,
       nullptr,
       {"!" + unauthorized},
       {LOCATION_BODY},
       "Authentication failure: Unable to authenticate (location is not trusted?)",
       {"Location login: " + unauthorized},
       TT_APPLICATION},
      {"default chain, untrusted location, explicit login",
       DEFAULT,
       reader,
       {"!" + unauthorized, "{APP}"},
       {LOCATION_BODY, EXPLICIT_BODY},
       "",
       {"Location login: " + unauthorized},
       TT_APPLICATION},
      {"explicit login", EXPLICIT, reader, {"{APP}"}, {EXPLICIT_BODY}, "", {}, TT_APPLICATION},
      {"explicit login without reader",
       EXPLICIT,
       nullptr,
       {},
       {},
       "Authentication failure: Unable to authenticate (location is not trusted?)",
       {},
       TT_APPLICATION},
      {"explicit login with token lifetime 60",
       EXPLICIT,
       [](LoginContext& c) {
         reader(c);
         c.setTokenLifetime(60);
       },
       {"{APP}"},
       {"AccountName={account}&Application=my%20app&Lifetime=60&Password=%70%26%73%73&TokenFormat=TEXT&"
        "UserName=jo%20doe"},
       "",
       {},
       TT_APPLICATION},
      {"master token renewed into an application token",
       EXPLICIT,
       [](LoginContext& c) {
         reader(c);
         c.setUseMasterToken(true);
       },
       {"{MASTER}", "{APP}"},
       {MASTER_BODY, RENEW_MASTER_BODY},
       "",
       {},
       TT_APPLICATION},
      {"single-sign-on lifetime with a master token",
       EXPLICIT,
       [](LoginContext& c) {
         reader(c);
         c.setUseMasterToken(true);
         c.setTokenLifetime(60);
         c.setSSOLifetime(100);
       },
       {"{MASTER}", "{APP}"},
       {"AccountName={account}&Application=my%20app&Lifetime=100&Password=%70%26%73%73&TokenFormat=TEXT&"
        "TokenType=1&UserName=jo%20doe",
        "Application=my%20app&Lifetime=60&Origin={origin:MASTER}&TokenFormat=TEXT"},
       "",
       {},
       TT_APPLICATION},
      {"roles picked for the renewal",
       EXPLICIT,
       picker({"A", "B 2"}),
       {"{MASTER}", "{APP}"},
       {MASTER_BODY, "Application=my%20app&Origin={origin:MASTER}&Role=A&Role=B%202&TokenFormat=TEXT"},
       "",
       {},
       TT_APPLICATION},
      {"no roles picked",
       EXPLICIT,
       picker({}),
       {"{MASTER}", "{APP}"},
       {MASTER_BODY, RENEW_MASTER_BODY},
       "",
       {},
       TT_APPLICATION},
      {"location login for a master token",
       LOCATION,
       [](LoginContext& c) { c.setUseMasterToken(true); },
       {"{MASTER}", "{APP}"},
       {"AccountName={account}&Application=my%20app&Lifetime=1440&TokenFormat=TEXT&TokenType=1",
        RENEW_MASTER_BODY},
       "",
       {},
       TT_APPLICATION},
      {"renewal refused",
       EXPLICIT,
       [](LoginContext& c) {
         reader(c);
         c.setUseMasterToken(true);
       },
       {"{MASTER}", "!" + unauthorized},
       {MASTER_BODY, RENEW_MASTER_BODY},
       unauthorized,
       {},
       TT_MASTER},
      {"unverified token",
       EXPLICIT,
       reader,
       {"{UNVERIFIED}"},
       {EXPLICIT_BODY},
       "Authentication failure: Token was not obtained",
       {},
       TT_APPLICATION},
      {"answer that is no token",
       LOCATION,
       nullptr,
       {"not base64 at all"},
       {LOCATION_BODY},
       "Authentication failure: Token was not obtained",
       {},
       TT_APPLICATION},
      {"server error",
       EXPLICIT,
       reader,
       {"!HTTP/1.1 500 Internal Server Error"},
       {EXPLICIT_BODY},
       "HTTP/1.1 500 Internal Server Error",
       {},
       TT_APPLICATION},
      {"servers' key missing",
       EXPLICIT,
       [](LoginContext& c) {
         reader(c);
         PublicKey::resetServerPublicKey("/nonexistent/rba-pub.txt");
       },
       {"{APP}"},
       {EXPLICIT_BODY},
       "Unable to create the token: Error opening file with public key: /nonexistent/rba-pub.txt",
       {},
       TT_APPLICATION},
  };
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server per case, so its request list holds only this case's requests.
    restartServer();
    for (const std::string& r : c.replies) {
      // '!' scripts a bare status line with an empty body; anything else becomes a 200 answer
      // carrying the named token.
      if (r[0] == '!') {
        server_->script({r.substr(1), ""});
      } else {
        server_->script(reply(r));
      }
    }
    LogCapture log;
    LoginContext context("my app", c.configuration);
    if (c.setUp) c.setUp(context);
    std::string failure;
    try {
      context.login();
    } catch (const AuthenticationFailure& f) {
      failure = f.getMessage();
    }
    factory_.install();
    EXPECT_EQ(c.failure, failure);
    EXPECT_EQ(c.warnings, log.texts(LL_WARNING));
    std::vector<std::string> bodies;
    for (const HttpsTestServer::Request& request : server_->requests()) {
      bodies.push_back(request.body);
      // The ordinary configurations address the server as localhost, the test ones as 127.0.0.1.
      EXPECT_NE(std::string::npos, request.headers.find("Host: localhost:")) << request.headers;
    }
    std::vector<std::string> expected;
    for (const std::string& body : c.requests) expected.push_back(expand(body));
    EXPECT_EQ(expected, bodies);
    const std::unique_ptr<TokenClass> token = context.getToken();
    // A token is available exactly when the login succeeded.
    EXPECT_EQ(c.failure.empty(), token != nullptr);
    if (token) {
      EXPECT_EQ(c.tokenType, token->getTokenType());
    }
  }
  // The last picker case leaves the offer read from the master token: hints A and "B 2" with
  // lifetimes 60 and 120.
  EXPECT_EQ("A;B 2;60;120;", offer);
}

TEST_F(LoginContextTest, ValidTokenIsReusedWithoutRequest) {
  server_->script(reply("{APP}"));
  LoginContext context("app", DEFAULT);
  LogCapture log;
  context.login();
  context.login();
  // The default chain tries renewal, then location login, then explicit and renewal, which both
  // find the new token; the second login stops at renewal.
  std::vector<std::string> expected = {"Trying to login...",
                                       "Renew login",
                                       "Renew login: can't find renewable token",
                                       "Location login",
                                       "Location login: success",
                                       "Explicit login",
                                       "Explicit login: valid token already exists",
                                       "Renew login",
                                       "Renew login: valid token already exists",
                                       "Login completed successfully"};
  expected.insert(expected.end(),
                  {"Trying to login...", "Renew login", "Renew login: valid token already exists",
                   "Login completed successfully"});
  EXPECT_EQ(expected, log.texts(Zavo::Log::Level::LL_TRACE));
  EXPECT_EQ(1u, server_->requests().size());
  const std::unique_ptr<TokenClass> first = context.getToken();
  const std::unique_ptr<TokenClass> second = context.getToken();
  ASSERT_TRUE(first && second);
  // Each getToken gives a separate copy carrying the same server response.
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->getRbacServerResponse(), second->getRbacServerResponse());

  context.logout(false);
  EXPECT_EQ(nullptr, context.getToken());
}

TEST_F(LoginContextTest, ExpiredRenewableTokenIsRenewed) {
  server_->script(reply("{RENEWABLE}"));
  server_->script(reply("{APP}"));
  LoginContext context("app", LOCATION);
  context.login();
  // 101 s later the renewable token counts as expired, so the second login renews it from its
  // origin.
  fakeNow = NOW + 101;
  context.login();
  const std::vector<HttpsTestServer::Request> requests = server_->requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(expand("Application=app&Origin={origin:RENEWABLE}&TokenFormat=TEXT"), requests[1].body);
  // The expiration now comes from the application token that the renewal returned.
  EXPECT_EQ(NOW + 3600, context.getToken()->getExpirationTime());
}

TEST_F(LoginContextTest, TestConfigurationsUseTheTestServer) {
  for (Configuration conf : {TEST_LOCATION, TEST_DEFAULT}) {
    server_->script(reply("{APP}"));
    LoginContext context("app", conf);
    context.login();
  }
  for (const HttpsTestServer::Request& request : server_->requests()) {
    EXPECT_NE(std::string::npos, request.headers.find("Host: 127.0.0.1:")) << request.headers;
  }
  EXPECT_EQ(2u, server_->requests().size());
}

TEST_F(LoginContextTest, FlagsAndLifetimes) {
  LoginContext context("app", EXPLICIT);
  EXPECT_FALSE(context.isUseMasterToken());
  context.setUseMasterToken(true);
  EXPECT_TRUE(context.isUseMasterToken());
  context.setUseMasterToken(false);
  EXPECT_FALSE(context.isUseMasterToken());
  std::string offer;
  context.setRolePicker(std::unique_ptr<RolePicker>(new FixedRoles({}, &offer)));
  // Setting a role picker turns master tokens on by itself.
  EXPECT_TRUE(context.isUseMasterToken());
  // Defaults: 480 for the token and 1440 for single sign-on.
  EXPECT_EQ(480, context.getTokenLifetime());
  EXPECT_EQ(1440, context.getSSOLifetime());
  context.setTokenLifetime(5);
  context.setSSOLifetime(6);
  EXPECT_EQ(5, context.getTokenLifetime());
  EXPECT_EQ(6, context.getSSOLifetime());
  // A value outside the Configuration enumerators is refused in the constructor.
  EXPECT_THROW(LoginContext("app", static_cast<Configuration>(6)), std::invalid_argument);
}

TEST_F(LoginContextTest, OneExplicitLoginWithUserAndPassword) {
  server_->script(reply("{APP}"));
  const std::unique_ptr<TokenClass> token = LoginContext::login("app", "jo", "\xE9t\xE9");
  ASSERT_TRUE(token);
  EXPECT_TRUE(token->isSignatureVerified());
  ASSERT_EQ(1u, server_->requests().size());
  // Bytes above 0x7F are percent-encoded in lower-case hex like every other password byte.
  EXPECT_EQ(expand("AccountName={account}&Application=app&Password=%e9%74%e9&TokenFormat=TEXT&UserName=jo"),
            server_->requests()[0].body);

  server_->script({"HTTP/1.1 401 Unauthorized", ""});
  try {
    LoginContext::login("app", "jo", "wrong");
    FAIL() << "no failure";
  } catch (const AuthenticationFailure& failure) {
    // A refused password gives the bare status line as failure text.
    EXPECT_EQ("HTTP/1.1 401 Unauthorized", failure.getMessage());
  }
}

TEST(ServerListTest, DefaultServers) {
  // The work list has two servers and the test list one.
  EXPECT_EQ(std::list<std::string>({"https://rbac-pro1:8443/rba/", "https://rbac-pro2:8443/rba/"}),
            workServers());
  EXPECT_EQ(std::list<std::string>({"https://rbac-test:8443/rba/"}), testServers());
}

}  // namespace
}  // namespace RBAC
