#ifndef ZAVO_RBAC_TESTS_LOGINFIXTURE_H
#define ZAVO_RBAC_TESTS_LOGINFIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "HttpsTestServer.h"
#include "TokenFactory.h"

namespace RBAC {
namespace Testing {

// A loopback login server reached as "localhost" through the production list and as "127.0.0.1"
// through the test list, a token key, a fake clock at NOW, and the server's replies by name:
// {APP} an application token, {MASTER} a master token offering roles A and "B 2", {RENEWABLE} an
// application token renewable for a day, {UNVERIFIED} a token with a broken signature (all Base64).
class LoginFixture : public ::testing::Test {
 public:
  static const int64_t NOW = 1700000000;
  static std::atomic<int64_t> fakeNow;

 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;
  // A fresh server with no requests and no replies.
  void restartServer(HttpsTestServer::Mode mode = HttpsTestServer::ANSWERING);

  // The text with every {NAME} replaced: the replies above, {account} the process's user name, and
  // {origin:NAME} the URL-escaped Base64 text of a reply's token.
  std::string expand(const std::string& text) const;
  HttpsTestServer::Reply reply(const std::string& body, const std::string& status = "HTTP/1.1 200 OK") const {
    return {status, expand(body)};
  }

  static TestCertificate* certificate_;
  TokenFactory factory_;
  std::unique_ptr<HttpsTestServer> server_;
  std::map<std::string, std::string> replies_;
};

}  // namespace Testing
}  // namespace RBAC

#endif
