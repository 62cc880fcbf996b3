/*
 * Checks CurlWrapper::curlRequest against local HTTPS test servers: the form it posts, how failed
 * servers are skipped with a warning, the failure texts, the reply size limit and the server order
 * drawn from the random source. The suite makes three certificates once; each test points the CA
 * file at the trusted one, sets short timeouts and installs scriptedBit as CurlWrapper's random
 * source, and TearDown puts back default settings and std::rand. The request helper turns an
 * AuthenticationFailure into its message, so a case can compare one string.
 */
#include "CurlWrapper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "HttpsTestServer.h"
#include "LogCapture.h"
#include "ServerSettings.h"

namespace RBAC {
namespace {

using Testing::HttpsTestServer;
using Testing::TestCertificate;

// Bits handed out in order by scriptedBit; useShuffleBits refills them and rewinds nextBit.
std::vector<int> shuffleBits;
size_t nextBit = 0;

int scriptedBit() {
  // Once the scripted bits are used up every call gives 0, so SetUp's empty list makes every draw
  // 0.
  return nextBit < shuffleBits.size() ? shuffleBits[nextBit++] : 0;
}

class CurlWrapperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // libcurl honours these proxy variables; unsetting them keeps the requests on loopback.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
    trusted_ = new TestCertificate("trusted");
    untrusted_ = new TestCertificate("untrusted");
    otherHost_ = new TestCertificate("other-host", "DNS:other.example", trusted_);
  }
  static void TearDownTestSuite() {
    delete otherHost_;
    delete trusted_;
    delete untrusted_;
  }
  void SetUp() override {
    settings_.caFile = trusted_->caFile();
    settings_.connectTimeoutMs = 2000;
    settings_.transferTimeoutMs = 5000;
    // Settings are global; TearDown resets them so one test's timeouts cannot reach the next.
    ServerSettings::set(settings_);
    useShuffleBits({});
    CurlWrapper::setRandomSource(&scriptedBit);
  }
  void TearDown() override {
    ServerSettings::set(ServerSettings());
    CurlWrapper::setRandomSource(&std::rand);
  }

  static void useShuffleBits(const std::vector<int>& bits) {
    shuffleBits = bits;
    nextBit = 0;
  }

  // The failure text of a request, empty when it succeeds.
  static std::string request(const std::list<std::string>& servers, const std::string& form,
                             std::string& body) {
    std::string header;
    try {
      // Only AuthenticationFailure is caught; any other exception escapes and fails the test.
      CurlWrapper::curlRequest(servers, form, header, body);
    } catch (const AuthenticationFailure& failure) {
      return failure.getMessage();
    }
    return std::string();
  }

  static TestCertificate* trusted_;
  static TestCertificate* untrusted_;
  // Issued by the trusted one for another host name.
  static TestCertificate* otherHost_;
  ServerSettings settings_;
};

TestCertificate* CurlWrapperTest::trusted_ = nullptr;
TestCertificate* CurlWrapperTest::untrusted_ = nullptr;
TestCertificate* CurlWrapperTest::otherHost_ = nullptr;

std::string unreachable() {
  // Nothing listens on this port, so a connection is refused, which libcurl reports as code 7.
  return "https://127.0.0.1:" + std::to_string(Testing::closedPort()) + "/rba/";
}

TEST_F(CurlWrapperTest, PostsTheFormWithoutExpectHeader) {
  HttpsTestServer server(*trusted_);
  server.script({"HTTP/1.1 200 OK", "dG9rZW4="});
  std::string header;
  std::string body;
  CurlWrapper::curlRequest(
      {server.url()}, {{"TokenFormat", "TEXT"}, {"AccountName", "op"}, {"Application", "app"}}, header, body);
  EXPECT_EQ("dG9rZW4=", body);
  // The header text must begin with the status line, so find has to return position 0.
  EXPECT_EQ(0u, header.find("HTTP/1.1 200 OK\r\n"));
  const std::vector<HttpsTestServer::Request> requests = server.requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST /rba/ HTTP/1.1", requests[0].requestLine);
  // Fields go out in name order, not in the order the form was written, each as name=value joined
  // by '&'.
  EXPECT_EQ("AccountName=op&Application=app&TokenFormat=TEXT", requests[0].body);
  EXPECT_NE(std::string::npos, requests[0].headers.find("Content-Type: application/x-www-form-urlencoded"));
  EXPECT_EQ(std::string::npos, requests[0].headers.find("Expect:"));
}

TEST_F(CurlWrapperTest, EmptyFormSendsEmptyBody) {
  HttpsTestServer server(*trusted_);
  std::string header;
  std::string body;
  // A default RequestForm is empty; the POST still carries Content-Length 0.
  CurlWrapper::curlRequest({server.url()}, CurlWrapper::RequestForm(), header, body);
  ASSERT_EQ(1u, server.requests().size());
  EXPECT_EQ("", server.requests()[0].body);
  EXPECT_NE(std::string::npos, server.requests()[0].headers.find("Content-Length: 0"));
}

TEST_F(CurlWrapperTest, FailedServersAreSkipped) {
  HttpsTestServer good(*trusted_);
  good.setDefaultReply({"HTTP/1.1 200 OK", "answer"});
  HttpsTestServer stranger(*untrusted_);
  HttpsTestServer otherHost(*otherHost_);
  HttpsTestServer silent(*trusted_, HttpsTestServer::SILENT);
  // Long enough for a loaded machine to answer on loopback; the silent server costs one of them.
  settings_.connectTimeoutMs = 1000;
  settings_.transferTimeoutMs = 1500;
  ServerSettings::set(settings_);

  const std::string refused = unreachable();
  const struct {
    const char* name;
    std::list<std::string> servers;
    std::string warning;
  } cases[] = {
      {"refused port", {refused, good.url()}, "Request to the server " + refused + " failed with code 7"},
      {"untrusted certificate",
       {stranger.url(), good.url()},
       "Request to the server " + stranger.url() + " failed with code 60"},
      {"trusted certificate for another host name",
       {otherHost.url(), good.url()},
       "Request to the server " + otherHost.url() + " failed with code 60"},
      {"silent server",
       {silent.url(), good.url()},
       "Request to the server " + silent.url() + " failed with code 28"},
  };
  // In each case the first server fails and the second answers; the warning carries libcurl's
  // code: 7 could not connect, 60 peer verification failed, 28 timed out.
  for (const auto& c : cases) {
    Testing::LogCapture log;
    std::string body;
    EXPECT_EQ("", request(c.servers, "a=b", body)) << c.name;
    EXPECT_EQ("answer", body) << c.name;
    EXPECT_EQ(std::vector<std::string>({c.warning}), log.texts(Zavo::Log::Level::LL_WARNING)) << c.name;
  }
  // The good server answers all four cases; the two rejected certificates fail during the
  // handshake, so those servers record no request.
  EXPECT_EQ(4u, good.requests().size());
  EXPECT_TRUE(stranger.requests().empty());
  EXPECT_TRUE(otherHost.requests().empty());
}

// Any answer other than 200 ends the attempt with its status line as failure text; an empty list
// or a list of only unreachable servers gives the generic text.
TEST_F(CurlWrapperTest, FailuresGiveTheirTexts) {
  HttpsTestServer failing(*trusted_);
  failing.setDefaultReply({"HTTP/1.1 500 Internal Server Error", "no"});
  HttpsTestServer other(*trusted_);
  HttpsTestServer redirecting(*trusted_);
  redirecting.setDefaultReply({"HTTP/1.1 302 Found", ""});

  const struct {
    const char* name;
    std::list<std::string> servers;
    std::string failure;
  } cases[] = {
      {"status 500", {failing.url(), other.url()}, "HTTP/1.1 500 Internal Server Error"},
      {"redirect", {redirecting.url()}, "HTTP/1.1 302 Found"},
      {"empty list", {}, "Can't send request to any of specified servers"},
      {"all unreachable", {unreachable(), unreachable()}, "Can't send request to any of specified servers"},
  };
  for (const auto& c : cases) {
    std::string body = "unchanged";
    EXPECT_EQ(c.failure, request(c.servers, "", body)) << c.name;
  }
  // No further server after an answer other than 200.
  EXPECT_EQ(1u, failing.requests().size());
  EXPECT_TRUE(other.requests().empty());
}

TEST_F(CurlWrapperTest, RepliesAreReadUpToTheLimit) {
  HttpsTestServer good(*trusted_);
  good.setDefaultReply({"HTTP/1.1 200 OK", "answer"});
  std::string manyHeaderLines;
  // Lines of about 1013 bytes are added until the padding alone is over REPLY_LIMIT.
  while (manyHeaderLines.size() <= CurlWrapper::REPLY_LIMIT)
    manyHeaderLines += "X-Padding: " + std::string(1000, 'h') + "\r\n";
  const struct {
    const char* name;
    HttpsTestServer::Reply reply;
    bool accepted;
  } cases[] = {
      {"body at the limit", {"HTTP/1.1 200 OK", std::string(CurlWrapper::REPLY_LIMIT, 'b')}, true},
      {"body over the limit", {"HTTP/1.1 200 OK", std::string(CurlWrapper::REPLY_LIMIT + 1, 'b')}, false},
      {"header over the limit", {"HTTP/1.1 200 OK", "b", manyHeaderLines}, false},
  };
  // Each case puts the large reply first and a good server second; a rejected reply must fall back
  // to the good server's "answer" and log one warning, while the expected text gives the limit as
  // 65536 bytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpsTestServer large(*trusted_);
    large.script(c.reply);
    Testing::LogCapture log;
    std::string body;
    EXPECT_EQ("", request({large.url(), good.url()}, "", body));
    EXPECT_EQ(c.accepted ? c.reply.body : "answer", body);
    const std::vector<std::string> warnings = log.texts(Zavo::Log::Level::LL_WARNING);
    if (c.accepted) {
      EXPECT_TRUE(warnings.empty());
    } else {
      EXPECT_EQ(std::vector<std::string>({"Request to the server " + large.url() +
                                          " failed: its reply is larger than 65536 bytes"}),
                warnings);
    }
  }
}

TEST_F(CurlWrapperTest, ServersAreTriedInShuffledOrder) {
  const std::string a = unreachable() + "a";
  const std::string b = unreachable() + "b";
  const std::string c = unreachable() + "c";
  // Bits {1,0,1}: a goes in front giving [a], b is appended giving [a,b], c goes in front giving
  // [c,a,b], the order of the three warnings below.
  useShuffleBits({1, 0, 1});
  Testing::LogCapture log;
  std::string body;
  EXPECT_EQ("Can't send request to any of specified servers", request({a, b, c}, "", body));
  const std::vector<std::string> warnings = log.texts(Zavo::Log::Level::LL_WARNING);
  ASSERT_EQ(3u, warnings.size());
  EXPECT_EQ("Request to the server " + c + " failed with code 7", warnings[0]);
  EXPECT_EQ("Request to the server " + a + " failed with code 7", warnings[1]);
  EXPECT_EQ("Request to the server " + b + " failed with code 7", warnings[2]);
}

TEST_F(CurlWrapperTest, ShuffleTakesOneBitPerServer) {
  HttpsTestServer a(*trusted_);
  a.setDefaultReply({"HTTP/1.1 200 OK", "a"});
  HttpsTestServer b(*trusted_);
  b.setDefaultReply({"HTTP/1.1 200 OK", "b"});
  HttpsTestServer c(*trusted_);
  c.setDefaultReply({"HTTP/1.1 200 OK", "c"});
  // Bit 0 appends the server, bit 1 puts it in front; the first of the result answers.
  const struct {
    std::vector<int> bits;
    std::string answer;
  } cases[] = {
      {{0, 0, 0}, "a"}, {{0, 1, 0}, "b"}, {{0, 0, 1}, "c"},
      {{1, 1, 0}, "b"}, {{3, 2, 2}, "a"}, {{2, 5, 4}, "b"},
  };
  for (const auto& row : cases) {
    useShuffleBits(row.bits);
    std::string body;
    EXPECT_EQ("", request({a.url(), b.url(), c.url()}, "", body));
    EXPECT_EQ(row.answer, body) << ::testing::PrintToString(row.bits);
  }
}

// Letters, digits and -._~ are kept, every other byte becomes '%' and two upper-case hex digits,
// unlike Util::encodePercent, which encodes every byte in lower case.
TEST(UrlEncodeTest, IsLibcurlEscaping) {
  EXPECT_EQ("abcXYZ019", CurlWrapper::urlEncode("abcXYZ019"));
  EXPECT_EQ("a%20b%26c%3Dd%2F%25%2B", CurlWrapper::urlEncode("a b&c=d/%+"));
  EXPECT_EQ("-._~", CurlWrapper::urlEncode("-._~"));
  EXPECT_EQ("%C3%A9%0A", CurlWrapper::urlEncode("\xC3\xA9\n"));
  EXPECT_EQ("", CurlWrapper::urlEncode(""));
}

}  // namespace
}  // namespace RBAC
