#ifndef ZAVO_RBAC_TESTS_TOKENFACTORY_H
#define ZAVO_RBAC_TESTS_TOKENFACTORY_H

#include <cstdint>
#include <functional>
#include <string>

#include "ByteVector.h"
#include "Serializer.h"
#include "TestKey.h"

namespace RBAC {
namespace Testing {

// Makes signed tokens with a key of its own, which it installs as the servers' key while it lives.
class TokenFactory {
 public:
  typedef std::function<void(Zavo::Serializer::Serializer&)> Edit;

  TokenFactory();
  ~TokenFactory();

  // Makes this factory's key the servers' key again.
  void install() const;

  // The field text of a token expiring at the given time, changed by the edit.
  static std::string fieldText(int32_t expirationTime, const Edit& edit = Edit());
  // The nested text of "ExtraFields" as bytes.
  static ByteVector extraFields(const Edit& edit);
  // Text | signature | length 64.
  ByteVector sign(const std::string& text, TestKey::Encoding encoding = TestKey::DIGEST_INFO) const;
  ByteVector token(int32_t expirationTime, const Edit& edit = Edit()) const {
    return sign(fieldText(expirationTime, edit));
  }

 private:
  TestKey key_;
  TempFile keyFile_;
};

}  // namespace Testing
}  // namespace RBAC

#endif
