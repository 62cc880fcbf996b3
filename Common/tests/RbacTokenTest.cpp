/*
 * Checks rbacToken, the holder of a serialized RBAC token: its accessors on bytes built by
 * TokenFactory, its empty state, storing it into kivData, and the location, user and master-user
 * logins that fetch a token from the fixture's server and hand it to kivKivService. ZavoSim
 * records the service's calls and the token it last received, and TearDown resets it before the
 * fixture's own teardown. Logins start a relogin thread, so tests poll ZavoSim until its calls
 * arrive. The last test holds a renewal mid-way with HeldLogLine to race it against release.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Base64Decoder.h"
#include "LogCapture.h"
#include "LoginFixture.h"
#include "ZavoSim.h"
#include "kivData.h"
#include "kivKivService.h"
#include "rbacCredentials.h"
#include "rbacToken.h"

namespace {

using RBAC::ByteVector;
using RBAC::Testing::LoginFixture;
using RBAC::Testing::TokenFactory;
using Zavo::Serializer::Serializer;

// Returns the rbacEx text, or "no rbacEx" when the call returns; other exception types propagate.
std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const rbacEx& ex) {
    return ex.mess();
  }
  return "no rbacEx";
}

std::vector<signed char> bytesOf(const rbacToken& holder) {
  size_t count = 0;
  // The array from getToken goes into unique_ptr<signed char[]>, so delete[] frees it.
  std::unique_ptr<signed char[]> bytes(holder.getToken(count));
  return std::vector<signed char>(bytes.get(), bytes.get() + count);
}

class RbacTokenTest : public LoginFixture {
 protected:
  void TearDown() override {
    // The simulator's state is reset first, so no recorded call or token carries over into the
    // next test.
    ZavoSim::reset();
    LoginFixture::TearDown();
  }

  std::unique_ptr<rbacToken> holderOf(const ByteVector& bytes) const {
    // The lifetime 1234 passed here is what lifetime() must return.
    return std::unique_ptr<rbacToken>(new rbacToken(bytes.data(), bytes.size(), 1234));
  }

  kivKivService service_;
};

TEST_F(RbacTokenTest, AccessorsOfTokensFromBytes) {
  struct Case {
    const char* name;
    int32_t expiresIn;
    TokenFactory::Edit edit;
    bool expired;
    const char* roles;  // getRoles, or its rbacEx text
    const char* rolesLine;
  };
  // Builds an edit that replaces the token's Roles field with the given names.
  const auto roles = [](std::vector<const char*> names) {
    return [names](Serializer& f) {
      f.remove("Roles");
      f.appendArray("Roles", names.data(), static_cast<unsigned int>(names.size()));
    };
  };
  // A token 20 s from expiry already counts as expired while one 40 s away does not, so expired()
  // keeps a margin between the two.
  const Case cases[] = {
      {"roles A and B", 3600, roles({"A", "B"}), false, "A, B", "\n    Available roles: A, B"},
      {"no roles", 3600, roles({}), false, "rbacToken::getRoles ex - no RBAC roles",
       "\n    Available roles: no"},
      {"expires in 20 s", 20, nullptr, true, "Operator, Expert", "\n    Available roles: Operator, Expert"},
      {"expires in 40 s", 40, nullptr, false, "Operator, Expert", "\n    Available roles: Operator, Expert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteVector bytes = factory_.token(static_cast<int32_t>(NOW) + c.expiresIn, c.edit);
    const auto holder = holderOf(bytes);
    EXPECT_TRUE(holder->hasToken());
    EXPECT_EQ(holder->expired(), c.expired);
    EXPECT_EQ(holder->validUntil(), NOW + c.expiresIn);
    EXPECT_EQ(holder->lifetime(), 1234);
    EXPECT_STREQ(holder->getApp().c_str(), "app name");
    EXPECT_STREQ(holder->getUser().c_str(), "operator");
    // Wrapping the roles text in an rbacEx lets one comparison cover both the text and getRoles'
    // own refusal.
    EXPECT_EQ(messageOf([&] { throw rbacEx(holder->getRoles()); }), c.roles);
    EXPECT_EQ(bytesOf(*holder), bytes);

    const std::string text = holder->toString().c_str();
    EXPECT_EQ(
        text.rfind("        Application: app name\n               User: operator\n    Expiration time: ", 0),
        0u)
        << text;
    // The roles line always closes the text.
    EXPECT_EQ(text.substr(text.size() - std::string(c.rolesLine).size()), c.rolesLine);
  }
}

TEST_F(RbacTokenTest, UnverifiedTokenCountsAsExpired) {
  const std::string text = TokenFactory::fieldText(static_cast<int32_t>(NOW) + 3600);
  ByteVector bytes = factory_.sign(text);
  // Changes one byte beyond the field text, so the token no longer verifies; the holder still
  // keeps and returns those exact bytes.
  bytes[text.size() + 5] ^= 1;
  const auto holder = holderOf(bytes);
  EXPECT_TRUE(holder->hasToken());
  EXPECT_TRUE(holder->expired());
  EXPECT_EQ(bytesOf(*holder), bytes);
}

TEST_F(RbacTokenTest, MissingNamesAreReported) {
  const auto holder = holderOf(factory_.token(static_cast<int32_t>(NOW) + 3600, [](Serializer& f) {
    f.remove("ApplicationName");
    f.remove("UserName");
  }));
  EXPECT_EQ(messageOf([&] { holder->getApp(); }), "rbacToken::getApp ex - unknown RBAC application");
  EXPECT_EQ(messageOf([&] { holder->getUser(); }), "rbacToken::getUser ex - unknown RBAC user");
  // toString fails with getApp's message, so the application name is looked up before the user.
  EXPECT_EQ(messageOf([&] { holder->toString(); }), "rbacToken::getApp ex - unknown RBAC application");
}

TEST_F(RbacTokenTest, EmptyHolder) {
  rbacToken holder;
  EXPECT_FALSE(holder.hasToken());
  EXPECT_TRUE(holder.expired());
  EXPECT_EQ(holder.validUntil(), 0);
  EXPECT_EQ(holder.lifetime(), 0);
  // An empty holder gives an empty text rather than throwing, unlike the name and role accessors.
  EXPECT_STREQ(holder.toString().c_str(), "");
  EXPECT_EQ(messageOf([&] { holder.getApp(); }), "rbacToken::getApp ex - no RBAC token");
  EXPECT_EQ(messageOf([&] { holder.getUser(); }), "rbacToken::getUser ex - no RBAC token");
  EXPECT_EQ(messageOf([&] { holder.getRoles(); }), "rbacToken::getRoles ex - no RBAC token");
  EXPECT_EQ(messageOf([&] { bytesOf(holder); }), "No RBAC token");

  kivData data;
  data.insert("other", 1);
  holder.putToken2Kiv(data);
  // With no token, putToken2Kiv leaves the data without the token tag.
  EXPECT_FALSE(data.contains(rbacToken::kivTag()));
}

TEST_F(RbacTokenTest, PutToken2KivCopiesTheBytes) {
  const ByteVector bytes = factory_.token(static_cast<int32_t>(NOW) + 3600);
  kivData data;
  {
    // The holder is destroyed before the read, so matching bytes show that the entry holds its own
    // copy.
    const auto holder = holderOf(bytes);
    holder->putToken2Kiv(data);
  }
  ASSERT_TRUE(data.contains("_rbac.fullToken"));
  kivCount count = 0;
  const signed char* stored = data.getByteArray("_rbac.fullToken", count);
  EXPECT_EQ(ByteVector(stored, stored + count), bytes);
}

TEST_F(RbacTokenTest, CredentialsAreHandedOverOnce) {
  Credentials credentials("operator", "secret");
  std::string user = "x", password = "y";
  // The first read hands over both strings; every later read yields empty ones.
  credentials.readCredentials(user, password);
  EXPECT_EQ(user, "operator");
  EXPECT_EQ(password, "secret");
  credentials.readCredentials(user, password);
  EXPECT_EQ(user, "");
  EXPECT_EQ(password, "");

  // Null credentials read as empty strings.
  Credentials none(nullptr, nullptr);
  none.readCredentials(user, password);
  EXPECT_EQ(user, "");
  EXPECT_EQ(password, "");
}

size_t tokenCalls() {
  size_t count = 0;
  // Counts only hand-overs of a token to the service.
  for (const SimCall& call : ZavoSim::calls()) count += call.operation == "kivKivService::setRBACToken";
  return count;
}

TEST_F(RbacTokenTest, TokenByLocHandsEveryTokenToTheServiceAndLogsNoToken) {
  RBAC::Testing::LogCapture log;
  const ByteVector token = factory_.token(static_cast<int32_t>(NOW) + 3600);
  // Every request gets the token in Base64 as its answer.
  server_->setDefaultReply({"HTTP/1.1 200 OK", Zavo::Util::Base64Decoder::encodeBase64(token)});
  {
    rbacToken holder;
    holder.tokenByLoc(&service_, "my app", RBAC::LOCATION);
    EXPECT_TRUE(holder.hasToken());
    EXPECT_EQ(ZavoSim::token(), token);
    // The relogin thread's first check reports its login, and the service gets the token again.
    for (int i = 0; i < 5000 && tokenCalls() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Exactly two: the login's own hand-over and the relogin thread's.
    EXPECT_EQ(tokenCalls(), 2u);
    EXPECT_EQ(ZavoSim::token(), token);
    EXPECT_EQ(bytesOf(holder), token);
  }
  {
    const std::string base64 = Zavo::Util::Base64Decoder::encodeBase64(token);
    const std::string raw(token.begin(), token.end());
    // Neither the Base64 nor the raw token may appear in any log line.
    for (const auto& line : log.lines()) {
      EXPECT_EQ(line.text.find(base64), std::string::npos) << line.text;
      EXPECT_EQ(line.text.find(raw), std::string::npos) << line.text;
    }
  }
}

TEST_F(RbacTokenTest, FailedLoginsLeaveTheHolderEmpty) {
  typedef std::function<void(rbacToken&, kivKivService&)> Login;
  const Login byLoc = [](rbacToken& h, kivKivService& s) { h.tokenByLoc(&s, "my app", RBAC::LOCATION); };
  const Login byUser = [](rbacToken& h, kivKivService& s) { h.tokenByUser(&s, "my app", "operator", "pw"); };
  const Login master = [](rbacToken& h, kivKivService& s) {
    h.tokenMasterByUser(&s, "my app", "operator", "pw");
  };
  struct Case {
    const char* name;
    Login login;
    const char* refusal;  // the service's refusal; null: the server refuses the login
    SimTokenFailure failure;
    const char* message;
  };
  const Case cases[] = {
      {"location login refused", byLoc, nullptr, SimTokenFailure::NoPermission, "rbacToken::tokenByLoc ex - "},
      {"location token refused by the service", byLoc, "not allowed", SimTokenFailure::NoPermission,
       "rbacToken::tokenByLoc ex - not allowed"},
      {"location token fails inside the service", byLoc, "broken", SimTokenFailure::InternalException,
       "rbacToken::tokenByLoc ex - broken"},
      {"user login refused", byUser, nullptr, SimTokenFailure::NoPermission, "rbacToken::tokenByUser ex - "},
      {"user token refused by the service", byUser, "not allowed", SimTokenFailure::NoPermission,
       "rbacToken::tokenByUser ex - not allowed"},
      {"user token fails inside the service", byUser, "broken", SimTokenFailure::InternalException,
       "rbacToken::tokenByUser ex - broken"},
      {"master login refused", master, nullptr, SimTokenFailure::NoPermission,
       "rbacToken::tokenByUserMaster ex - "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restartServer();
    // With a refusal, the server grants the login and the simulator fails the service's token call
    // once; otherwise the server answers 403.
    if (c.refusal != nullptr) {
      server_->setDefaultReply(reply("{APP}"));
      ZavoSim::failToken(c.failure, c.refusal, 1);
    } else {
      server_->setDefaultReply(reply("", "HTTP/1.1 403 Forbidden"));
    }
    // A token held before is gone after a failed login.
    const auto holder = holderOf(factory_.token(static_cast<int32_t>(NOW) + 3600));
    const std::string message = messageOf([&] { c.login(*holder, service_); });
    // A refusal from the service gives an exact text, while a refusal from the server only fixes
    // the prefix.
    if (c.refusal != nullptr)
      EXPECT_EQ(message, c.message);
    else
      EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    EXPECT_FALSE(holder->hasToken());
    EXPECT_EQ(holder->lifetime(), 0);
    // No token was left installed in the service either.
    EXPECT_TRUE(ZavoSim::token().empty());
  }
}

// The master login hands nothing to the service itself: the relogin thread's first check renews the
// token and its listener hands the renewal over.
TEST_F(RbacTokenTest, TokenMasterByUserHandsOnlyRenewalsToTheService) {
  // Scripted replies come in order: the master login, then the renewal; later requests get the
  // default.
  server_->script(reply("{MASTER}"));
  server_->script(reply("{APP}"));
  server_->setDefaultReply(reply("{APP}"));
  rbacToken holder;
  holder.tokenMasterByUser(&service_, "my app", "operator", "pw");
  EXPECT_TRUE(holder.hasToken());
  // Polls until the renewal's token reaches the service, for up to about ten seconds.
  for (int i = 0; i < 5000 && ZavoSim::token().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(ZavoSim::token(), bytesOf(holder));
  for (const SimCall& call : ZavoSim::calls()) {
    if (call.operation == "kivKivService::setRBACToken") {
      // Every hand-over came from the relogin thread, never from the thread that logged in.
      EXPECT_NE(call.thread, std::this_thread::get_id());
    }
  }
  holder.release();
  EXPECT_FALSE(holder.hasToken());
}

TEST_F(RbacTokenTest, TokenByUserHandsTheTokenToTheService) {
  server_->setDefaultReply(reply("{APP}"));
  rbacToken holder;
  holder.tokenByUser(&service_, "my app", "operator", "pw");
  EXPECT_TRUE(holder.hasToken());
  EXPECT_EQ(ZavoSim::token(), bytesOf(holder));
}

using RbacTokenThreads = RbacTokenTest;

// A renewal whose login is done but whose token is not yet installed while the holder is released on
// another thread: the release waits for it without deadlock, and no token is left installed after it.
TEST_F(RbacTokenThreads, ReleaseWhileTheReloginThreadHandsOverATokenLeavesNone) {
  server_->script(reply("{MASTER}"));
  server_->script(reply("{APP}"));
  server_->setDefaultReply(reply("{APP}"));
  // Outlives the holder, whose relogin thread writes through it.
  RBAC::Testing::HeldLogLine renewal("Login completed successfully");
  rbacToken holder;
  holder.tokenMasterByUser(&service_, "my app", "operator", "pw");
  // Blocks until the relogin thread writes that line, and holds the thread there.
  ASSERT_TRUE(renewal.waitHeld());
  // The renewal's login is done but its token is not yet handed over.
  ASSERT_EQ(tokenCalls(), 0u);

  std::atomic<bool> releasing{false};
  std::thread releaser([&] {
    releasing = true;
    holder.release();
  });
  while (!releasing) std::this_thread::yield();
  // Time for the release to reach its wait for the relogin thread; a late one only lets the renewal
  // finish before the release, which passes either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Lets the held renewal go on to hand over its token while release waits.
  renewal.letGo();
  releaser.join();
  EXPECT_FALSE(holder.hasToken());
  // The renewal under way was finished, not dropped: its token reached the service once.
  EXPECT_EQ(tokenCalls(), 1u);
}

}  // namespace
