#ifndef ZAVO_RBAC_TESTS_HTTPSTESTSERVER_H
#define ZAVO_RBAC_TESTS_HTTPSTESTSERVER_H

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "TestKey.h"

namespace RBAC {
namespace Testing {

// A self-signed certificate for 127.0.0.1 made at test time; its PEM file serves as CA file.
class TestCertificate {
 public:
  explicit TestCertificate(const std::string& name);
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
    std::string statusLine;
    std::string body;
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

 private:
  void run();
  void serve(int client);

  const Mode mode_;
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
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
