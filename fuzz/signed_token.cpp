// Field texts in, each signed with a test key first: the token's signature verifies, so its fields and
// extra fields are read; copying and printing the token touch nothing outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "TokenClass.h"
#include "TokenFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const RBAC::Testing::TokenFactory factory;
  const std::string fieldText =
      size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
  const RBAC::ByteVector bytes = factory.sign(fieldText);
  const RBAC::TokenClass token(bytes);
  if (token.getRbacServerResponse() != bytes) std::abort();
  const RBAC::ExtraFields* const extra = token.getExtraFields();
  if (token.isSignatureVerified() && extra != nullptr && extra->getTokenType() != token.getTokenType()) {
    std::abort();
  }
  RBAC::TokenClass copy(RBAC::ByteVector{});
  copy = token;
  std::ostringstream printed;
  printed << copy;
  return 0;
}
