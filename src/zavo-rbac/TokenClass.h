#ifndef ZAVO_RBAC_TOKENCLASS_H
#define ZAVO_RBAC_TOKENCLASS_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <ostream>
#include <string>

#include "ByteVector.h"
#include "TokenType.h"

namespace Zavo {
namespace Serializer {
class Serializer;
}
}  // namespace Zavo

namespace RBAC {

class ExpirationListener;

// The optional nested fields of a token: its type, renewal limit and the roles offered for a renewal.
class ExtraFields {
 public:
  // Parses the nested serializer text; throws the serializer's exception.
  ExtraFields(const signed char* data, size_t count);

  TokenType getTokenType() const { return tokenType_; }
  // Milliseconds since 1970-01-01 UTC until which the token may be renewed; 0 when absent.
  int64_t getRenewTill() const { return renewTill_; }
  std::list<std::string> getRolesHint() const { return rolesHint_; }
  std::list<int32_t> getRolesLifetime() const { return rolesLifetime_; }

 private:
  TokenType tokenType_;
  int64_t renewTill_ = 0;
  std::list<std::string> rolesHint_;
  std::list<int32_t> rolesLifetime_;
};

// A signed access token: the raw bytes, the fields read from them and whether the signature verified.
// Layout: serializer text | 64-byte RSA signature | signature length 64 as 32-bit little-endian.
class TokenClass {
 public:
  static const size_t SIGNATURE_SIZE = 64;
  static const size_t SIGNATURE_LENGTH_SIZE = 4;

  // Copy and check the bytes. Only a public key that cannot be loaded throws (ExceptionRBAC);
  // any defect of the bytes gives an unverified token.
  TokenClass(const signed char* data, size_t count);
  explicit TokenClass(const ByteVector& bytes);
  static std::unique_ptr<TokenClass> createEmptyToken();

  TokenClass(const TokenClass& other);
  TokenClass& operator=(const TokenClass& other);
  ~TokenClass();

  bool isSignatureVerified() const { return signatureVerified_; }
  // True when unverified, or when now is later than the expiration time less the frame (seconds).
  bool isTokenExpired(int32_t timeFrame) const;

  const ByteVector& getRbacServerResponse() const { return tokenEncoded_; }
  int32_t getSerialID() const { return serialId_; }
  int32_t getAuthenticationTime() const { return authenticationTime_; }
  int32_t getExpirationTime() const { return expirationTime_; }
  const std::string& getApplicationName() const { return applicationName_; }
  bool isApplicationCritical() const { return isCritical_; }
  int32_t getApplicationTimeout() const { return applicationTimeout_; }
  const std::string& getLocationName() const { return locationName_; }
  const ByteVector& getLocationAddress() const { return locationAddress_; }
  bool getLocationAuthReq() const { return locationAuthReq_; }
  const std::string& getUserName() const { return userName_; }
  const std::list<std::string>& getRoles() const { return roles_; }
  const ExtraFields* getExtraFields() const { return extraFields_.get(); }
  TokenType getTokenType() const { return tokenType_; }

  void addExpirationListener(ExpirationListener* listener) const;
  void removeExpirationListener(ExpirationListener* listener) const;

 private:
  void parse();
  void readFields(const Zavo::Serializer::Serializer& fields);

  bool signatureVerified_ = false;
  ByteVector tokenEncoded_;
  int32_t serialId_ = 0;
  int32_t authenticationTime_ = 0;
  int32_t expirationTime_ = 0;
  std::string applicationName_;
  bool isCritical_ = false;
  int32_t applicationTimeout_ = 0;
  std::string locationName_;
  bool locationAuthReq_ = false;
  std::string userName_;
  ByteVector locationAddress_;
  std::list<std::string> roles_;
  std::unique_ptr<ExtraFields> extraFields_;
  TokenType tokenType_ = TT_APPLICATION;
};

std::ostream& operator<<(std::ostream& out, const TokenClass& token);

}  // namespace RBAC

#endif
