#ifndef HARNWICK_QELTOKENS_H
#define HARNWICK_QELTOKENS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rbacToken.h"

class Variable;
class kivData;

// The users' tokens, one per connection text form (with device and property),
// in byte-wise order of the texts. Each lives about a second (steady clock) after its
// rbac_Token value. Every access holds kivLock: the functions below take it,
// so their callers must not hold it.
class qelTokens {
 public:
  // How long a user's token may be used after its value arrived, ms.
  static constexpr int64_t LIFETIME_MS = 1000;

  qelTokens() = default;
  qelTokens(const qelTokens&) = delete;
  qelTokens& operator=(const qelTokens&) = delete;

  // Stores the user token of a rbac_Token value (its characters: the address
  // text, a zero byte, the token bytes), replacing the address's former one.
  // Without access control, which runs no scan, the entries past their end of
  // life go first. A value that cannot become a token is a warning.
  void take(const Variable& value);
  // Removes every entry whose end of life is not after now and logs each one
  // after releasing kivLock.
  void removeExpired();
  // Copies the address's token into the request when it is within its life
  // and not about to expire; true when it did.
  bool putToken2Kiv(const char* address, kivData& request) const;

  bool contains(const std::string& address) const;
  size_t size() const;
  // Forgets every entry; for tests.
  void clear();

 private:
  // The addresses removed; the caller holds kivLock.
  std::vector<std::string> dropExpired(int64_t now);

  std::map<std::string, std::unique_ptr<::rbacToken>> m_Tokens;
};

extern qelTokens theTokens;

#endif
