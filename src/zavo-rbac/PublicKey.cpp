/*
 * Keeps the process's single server key in a function-local static, loaded on first request under
 * a mutex, with an atomic flag so later calls skip the lock. load reads two trimmed lines,
 * validates both and only then builds the key material. verifySignature rejects bad sizes or a
 * missing key before delegating. resetServerPublicKey drops the material and changes the path used
 * by the next load.
 */
#include "PublicKey.h"

#include <atomic>
#include <fstream>
#include <istream>
#include <mutex>

#include "PublicKeyImpl.h"

namespace RBAC {

const char* const PublicKey::PUBLIC_KEY_PATH = "/user/rbac/pkey/rba-pub.txt";

namespace {

std::atomic<bool> inited(false);
std::mutex serverKeyMutex;
// Guarded by serverKeyMutex.
std::string serverKeyPath = PublicKey::PUBLIC_KEY_PATH;

PublicKey& serverKey() {
  static PublicKey instance;
  return instance;
}

// Reads one line without its surrounding blanks, carriage return and line feed.
bool readTrimmedLine(std::istream& in, std::string& line) {
  // Fails only when getline extracts nothing. An all-blank line becomes empty, which isHex later
  // rejects; for example "  1a2b \r" becomes "1a2b".
  if (!std::getline(in, line)) return false;
  const char* const blanks = " \t\r\n";
  const size_t first = line.find_first_not_of(blanks);
  line = first == std::string::npos ? std::string()
                                    : line.substr(first, line.find_last_not_of(blanks) - first + 1);
  return true;
}

}  // namespace

PublicKey::PublicKey() = default;
PublicKey::~PublicKey() = default;

PublicKey& PublicKey::getServerPublicKey() {
  if (!inited) {
    std::lock_guard<std::mutex> lock(serverKeyMutex);
    // Checked again under the lock because another thread may have loaded the key while this one
    // waited. If load throws, inited stays false and the next call retries.
    if (!inited) {
      serverKey().load(serverKeyPath);
      inited = true;
    }
  }
  return serverKey();
}

void PublicKey::resetServerPublicKey(const std::string& keyPath) {
  std::lock_guard<std::mutex> lock(serverKeyMutex);
  inited = false;
  serverKey().impl_.reset();
  serverKeyPath = keyPath;
}

void PublicKey::load(const std::string& path) {
  std::ifstream file(path.c_str());
  if (!file) throw ExceptionRBAC("Error opening file with public key: " + path);

  std::string exponent;
  if (!readTrimmedLine(file, exponent) || !PublicKeyImpl::isHex(exponent)) {
    throw ExceptionRBAC("Error reading exponent from public key file: " + path);
  }
  while (file.peek() == '\r' || file.peek() == '\n') file.get();
  std::string modulus;
  if (!readTrimmedLine(file, modulus) || !PublicKeyImpl::isValidModulus(modulus)) {
    throw ExceptionRBAC("Error reading modulus from public key file: " + path);
  }

  // Reached only when both lines passed, so a failing load keeps the previous key material.
  impl_.reset(new PublicKeyImpl(exponent, modulus));
}

bool PublicKey::verifySignature(const ByteVector& digest, const ByteVector& signature) const {
  if (digest.empty() || signature.size() != SIGNATURE_SIZE || !impl_) return false;
  return impl_->verify(digest, signature);
}

}  // namespace RBAC
