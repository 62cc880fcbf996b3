#ifndef ZAVO_RBAC_TESTS_HTTPSTESTSERVER_H
#define ZAVO_RBAC_TESTS_HTTPSTESTSERVER_H

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "TestKey.h"

namespace RBAC {
namespace Testing {

// A certificate made at test time, for 127.0.0.1 and localhost unless other host names are given;
// self-signed (a CA whose PEM file serves as CA file) unless an issuer is given.
class TestCertificate {
 public:
  explicit TestCertificate(const std::string& name,
                           const std::string& hostNames = "IP:127.0.0.1,DNS:localhost",
                           const TestCertificate* issuer = nullptr);
  ~TestCertificate();
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  const std::string& caFile() const { return certFile_.path(); }
  EVP_PKEY* key() const { return key_; }
  X509* certificate() const { return cert_; }

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  TempFile certFile_;
};

// An HTTPS server on 127.0.0.1 with one thread: records every request and answers each with the next
// scripted reply. A silent server accepts connections and never answers.
class HttpsTestServer {
 public:
  struct Reply {
    Reply() = default;
    Reply(std::string status, std::string text, std::string lines = std::string())
        : statusLine(std::move(status)), body(std::move(text)), headerLines(std::move(lines)) {}

    std::string statusLine;
    std::string body;
    std::string headerLines;  // before the server's own, each ended by CR LF
  };
  struct Request {
    std::string requestLine;
    std::string headers;
    std::string body;
  };
  enum Mode { ANSWERING, SILENT };

  explicit HttpsTestServer(const TestCertificate& certificate, Mode mode = ANSWERING);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  int port() const { return port_; }
  // https://127.0.0.1:<port>/rba/
  std::string url() const;

  // Replies in order; when none is left, the default reply (200 with an empty body).
  void script(const Reply& reply);
  void setDefaultReply(const Reply& reply);
  std::vector<Request> requests() const;
  // Connections accepted so far.
  size_t connections() const { return connections_; }

 private:
  void run();
  void serve(int client);

  const Mode mode_;
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> connections_{0};
  mutable std::mutex mutex_;
  std::deque<Reply> replies_;
  Reply defaultReply_{"HTTP/1.1 200 OK", ""};
  std::vector<Request> requests_;
  std::vector<int> silentClients_;
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

}  // namespace Testing
}  // namespace RBAC

#endif
