/*
 * Test-only HTTPS service on loopback. TestCertificate makes a P-256 key and an X.509 v3
 * certificate, signed by itself or by an issuer's key, and writes it as PEM to a temp file.
 * HttpsTestServer loads one into an SSL_CTX, binds a kernel-chosen loopback port and runs one
 * thread. That thread polls the listener every 10 ms so it notices stop_, then serves each
 * connection in turn: TLS handshake, read one request, record it, and answer with the next
 * scripted reply or the default. Replies and recorded requests share mutex_ with the test thread.
 */
#include "HttpsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace RBAC {
namespace Testing {

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Port 0 makes the kernel pick a free port, which getsockname reads back; the port is returned
// through the reference and the listening socket as the result.
int listenOnLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  check(fd >= 0, "socket");
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  check(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0, "bind");
  check(listen(fd, 16) == 0, "listen");
  socklen_t length = sizeof(address);
  check(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0, "getsockname");
  port = ntohs(address.sin_port);
  return fd;
}

// Reads the request head and a body of Content-Length bytes.
bool readRequest(SSL* ssl, HttpsTestServer::Request& request) {
  std::string data;
  char buffer[4096];
  size_t headEnd = std::string::npos;
  size_t bodyLength = 0;
  for (;;) {
    if (headEnd == std::string::npos) {
      headEnd = data.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const std::string head = data.substr(0, headEnd);
        const size_t lineEnd = head.find("\r\n");
        request.requestLine = head.substr(0, lineEnd);
        request.headers = lineEnd == std::string::npos ? std::string() : head.substr(lineEnd + 2);
        const size_t field = request.headers.find("Content-Length: ");
        if (field != std::string::npos)
          bodyLength = std::strtoul(request.headers.c_str() + field + 16, nullptr, 10);
      }
    }
    if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength) {
      request.body = data.substr(headEnd + 4, bodyLength);
      return true;
    }
    const int count = SSL_read(ssl, buffer, sizeof(buffer));
    if (count <= 0) return false;
    data.append(buffer, count);
  }
}

}  // namespace

TestCertificate::TestCertificate(const std::string& name, const std::string& hostNames,
                                 const TestCertificate* issuer)
    : certFile_(name + ".pem") {
  // Self-signed when no issuer is given: the issuer name is the own subject and the own key signs.
  // An issued certificate gets CA:FALSE, a self-signed one CA:TRUE. Valid from an hour ago to a
  // day ahead, so small clock drift does not matter.
  key_ = EVP_EC_gen("P-256");
  check(key_ != nullptr, "key");
  cert_ = X509_new();
  // Version value 2 means X.509 v3, which the extensions need.
  X509_set_version(cert_, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert_), std::rand());
  X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert_), 86400);
  X509_set_pubkey(cert_, key_);
  X509_NAME* subject = X509_get_subject_name(cert_);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  X509* const issuerCert = issuer != nullptr ? issuer->cert_ : cert_;
  X509_set_issuer_name(cert_, X509_get_subject_name(issuerCert));
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The issuer's certificate goes into the extension context so the extensions are made against
  // it.
  X509V3_set_ctx(&ctx, issuerCert, cert_, nullptr, nullptr, 0);
  for (const std::string& text :
       {"subjectAltName=" + hostNames,
        std::string("basicConstraints=critical,CA:") + (issuer ? "FALSE" : "TRUE")}) {
    const size_t equal = text.find('=');
    X509_EXTENSION* ext =
        X509V3_EXT_conf(nullptr, &ctx, text.substr(0, equal).c_str(), text.substr(equal + 1).c_str());
    check(ext != nullptr, "extension");
    X509_add_ext(cert_, ext, -1);
    X509_EXTENSION_free(ext);
  }
  check(X509_sign(cert_, issuer != nullptr ? issuer->key_ : key_, EVP_sha256()) > 0, "sign certificate");
  // Written to name.pem, which TempFile removes when the certificate is destroyed.
  FILE* file = std::fopen(certFile_.path().c_str(), "w");
  check(file != nullptr, "certificate file");
  PEM_write_X509(file, cert_);
  std::fclose(file);
}

TestCertificate::~TestCertificate() {
  X509_free(cert_);
  EVP_PKEY_free(key_);
}

HttpsTestServer::HttpsTestServer(const TestCertificate& certificate, Mode mode) : mode_(mode) {
  // A client that drops the connection must not end the test process.
  signal(SIGPIPE, SIG_IGN);
  context_ = SSL_CTX_new(TLS_server_method());
  check(context_ != nullptr, "SSL_CTX_new");
  check(SSL_CTX_use_certificate(context_, certificate.certificate()) == 1, "use certificate");
  check(SSL_CTX_use_PrivateKey(context_, certificate.key()) == 1, "use key");
  listener_ = listenOnLoopback(port_);
  // Started last, after the context and listener exist, since run uses both.
  thread_ = std::thread([this] { run(); });
}

HttpsTestServer::~HttpsTestServer() {
  // The thread is joined before any socket or the context is closed, so it never uses a freed
  // resource.
  stop_ = true;
  thread_.join();
  for (int client : silentClients_) close(client);
  close(listener_);
  SSL_CTX_free(context_);
}

std::string HttpsTestServer::url() const {
  return "https://127.0.0.1:" + std::to_string(port_) + "/rba/";
}

void HttpsTestServer::script(const Reply& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_.push_back(reply);
}

void HttpsTestServer::setDefaultReply(const Reply& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaultReply_ = reply;
}

std::vector<HttpsTestServer::Request> HttpsTestServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void HttpsTestServer::run() {
  try {
    while (!stop_) {
      pollfd entry{listener_, POLLIN, 0};
      if (poll(&entry, 1, 10) <= 0) continue;
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      // Counted in both modes, so a test can see that a silent server was reached.
      ++connections_;
      if (mode_ == SILENT) {
        // Silent connections stay open until the destructor, so clients wait for a reply that
        // never comes.
        silentClients_.push_back(client);
        continue;
      }
      serve(client);
      close(client);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "HttpsTestServer: %s\n", e.what());
  }
}

void HttpsTestServer::serve(int client) {
  // A 5-second receive timeout keeps a client that never sends from blocking the single serving
  // thread.
  timeval timeout{5, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  SSL* ssl = SSL_new(context_);
  SSL_set_fd(ssl, client);
  Request request;
  if (SSL_accept(ssl) == 1 && readRequest(ssl, request)) {
    Reply reply;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      // Scripted replies are used first in first out; once none are left, each request gets the
      // default reply.
      if (replies_.empty()) {
        reply = defaultReply_;
      } else {
        reply = replies_.front();
        replies_.pop_front();
      }
    }
    // The reply's own header lines come before the fixed ones, and Content-Length is worked out
    // from the body.
    const std::string response =
        reply.statusLine + "\r\n" + reply.headerLines +
        "Content-Type: text/plain\r\nContent-Length: " + std::to_string(reply.body.size()) +
        "\r\nConnection: close\r\n\r\n" + reply.body;
    SSL_write(ssl, response.data(), static_cast<int>(response.size()));
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
}

// Binds a free loopback port and closes it at once, leaving a port where nothing listens.
int closedPort() {
  int port = 0;
  close(listenOnLoopback(port));
  return port;
}

}  // namespace Testing
}  // namespace RBAC
