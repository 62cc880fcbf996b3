// rbac_Token values: the input's pieces between record separators (0x1E) are
// taken one after the other as values. Each distinct address text holds one
// entry, and no unsigned bytes ever become a token that goes out with a set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "CharVar.hxx"
#include "DynVar.hxx"
#include "ManClock.h"
#include "TokenFactory.h"
#include "kivData.h"
#include "qelDrvRsrce.h"
#include "qelTokens.h"

namespace {

// The driver's clock stands still, so no entry outlives its second meanwhile.
int64_t fixedNow() {
  return 1700000000000;
}

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const RBAC::Testing::TokenFactory factory;
  static const bool prepared = [] {
    ManClock::bind(&fixedNow);
    // The summaries of what parses are made and printed too.
    theRsrc.setArgs("-m 0x40");
    return true;
  }();
  (void)prepared;
  theTokens.clear();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::set<std::string> addresses;
  for (size_t start = 0;;) {
    const size_t end = input.find('\x1e', start);
    const std::string piece = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    DynVar value(CHAR_VAR);
    for (char c : piece) value.append(CharVar(c));
    theTokens.take(value);
    addresses.insert(piece.substr(0, piece.find('\0')));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  require(theTokens.size() == addresses.size());
  for (const std::string& address : addresses) {
    require(theTokens.contains(address));
    kivData request;
    require(!theTokens.putToken2Kiv(address.c_str(), request));
  }
  theTokens.clear();
  return 0;
}
