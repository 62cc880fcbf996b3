// rbac_Token values: the input's pieces between record separators (0x1E) are
// taken one after the other as values, each an address text, a zero byte and
// the token bytes; token bytes that begin with 0x01 are a field text that is
// signed with the tests' key first, so that tokens verify and their summaries
// are made. Each distinct address text holds one entry; a set gets exactly the
// bytes of the address's last token when that token verifies and is not about
// to expire, and nothing otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "CharVar.hxx"
#include "DynVar.hxx"
#include "ManClock.h"
#include "RbacClock.h"
#include "TokenFactory.h"
#include "kivData.h"
#include "qelDrvRsrce.h"
#include "qelTokens.h"
#include "rbacToken.h"

namespace {

constexpr char SEPARATOR = '\x1e';
constexpr char SIGN = '\x01';

constexpr int64_t NOW_S = 1700000000;

// The driver's clock stands still, so no entry outlives its second meanwhile;
// tokens expire on the access-control clock, which stands at the same moment.
int64_t fixedNow() {
  return NOW_S * 1000;
}
int64_t fixedSeconds() {
  return NOW_S;
}

void require(bool condition) {
  if (!condition) std::abort();
}

// The value's token bytes: a field text after SIGN is signed.
std::string tokenBytes(const RBAC::Testing::TokenFactory& factory, const std::string& rest) {
  if (rest.empty() || rest[0] != SIGN) return rest;
  const RBAC::ByteVector signedToken = factory.sign(rest.substr(1));
  return std::string(signedToken.begin(), signedToken.end());
}

// Whether a holder of these bytes may go out with a set.
bool usable(const std::string& bytes) {
  const rbacToken holder(reinterpret_cast<const signed char*>(bytes.data()), bytes.size(), 0);
  return !holder.expired();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const RBAC::Testing::TokenFactory factory;
  static const bool prepared = [] {
    ManClock::bind(&fixedNow);
    RBAC::Clock::setSource(&fixedSeconds);
    // The summaries of what parses are made and printed too.
    theRsrc.setArgs("-m 0x40");
    return true;
  }();
  (void)prepared;
  theTokens.clear();
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The last token bytes of each address.
  std::map<std::string, std::string> last;
  for (size_t start = 0;;) {
    const size_t end = input.find(SEPARATOR, start);
    const std::string piece = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t zero = piece.find('\0');
    const std::string address = piece.substr(0, zero);
    const std::string bytes =
        zero == std::string::npos ? std::string() : tokenBytes(factory, piece.substr(zero + 1));
    DynVar value(CHAR_VAR);
    for (char c : zero == std::string::npos ? piece : address + '\0' + bytes) value.append(CharVar(c));
    theTokens.take(value);
    last[address] = bytes;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  require(theTokens.size() == last.size());
  for (const auto& [address, bytes] : last) {
    require(theTokens.contains(address));
    kivData request;
    const bool put = theTokens.putToken2Kiv(address.c_str(), request);
    require(put == usable(bytes));
    if (!put) continue;
    kivCount count = 0;
    const signed char* sent = request.getByteArray(rbacToken::kivTag(), count);
    require(sent != nullptr && std::string(reinterpret_cast<const char*>(sent), count) == bytes);
  }
  theTokens.clear();
  return 0;
}
