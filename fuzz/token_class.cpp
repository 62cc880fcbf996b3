// Any bytes in: a token that is never verified (nobody holds the key below's private half),
// whose printing and copying touch nothing outside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "PublicKey.h"
#include "TokenClass.h"

namespace {

const char* const KEY_FILE_TEXT =
    "10001\n"
    "C17D521CCD8E4754F8D8202E637743CC6AF6FE114D0F1D251D231843B5B585B9"
    "C5180A064849B0840B49BF1D35A6525914791550C2D2799AD57D729E7AD8F8C7\n";

void installKey() {
  const std::string path = "/tmp/zavo-token-fuzz-key-" + std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(path.c_str(), std::ios::trunc);
    out << KEY_FILE_TEXT;
  }
  RBAC::PublicKey::resetServerPublicKey(path);
  RBAC::PublicKey::getServerPublicKey();
  std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool keyInstalled = (installKey(), true);
  (void)keyInstalled;
  const RBAC::TokenClass token(reinterpret_cast<const signed char*>(data), size);
  if (token.isSignatureVerified() || !token.isTokenExpired(0)) std::abort();
  const RBAC::TokenClass copy(token);
  std::ostringstream printed;
  printed << copy;
  return 0;
}
