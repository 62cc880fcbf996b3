/*
 * Keeps a TestKey whose exponent and modulus it writes to a temporary key file, installs that file
 * as the servers' public key while it lives, and builds signed tokens. fieldText serializes a
 * fixed set of token fields followed by whatever an edit adds; sign appends the 64-byte signature
 * and a 4-byte length to that text.
 */
#include "TokenFactory.h"

#include "PublicKey.h"

namespace RBAC {
namespace Testing {

TokenFactory::TokenFactory() : keyFile_("token-factory-key.txt") {
  // The file is written before install names it.
  keyFile_.write(key_.keyFileText());
  install();
}

void TokenFactory::install() const {
  PublicKey::resetServerPublicKey(keyFile_.path());
}

TokenFactory::~TokenFactory() {
  // Points the servers' key at a path with no file rather than at keyFile_, which is removed just
  // after this body.
  PublicKey::resetServerPublicKey(absentKeyFile());
}

std::string TokenFactory::fieldText(int32_t expirationTime, const Edit& edit) {
  Zavo::Serializer::Serializer fields;
  fields.append("SerialId", static_cast<int32_t>(0x00abcdef));
  // Sits 28800 s before expiration: for 1700003600 that is 1699974800.
  fields.append("AuthenticationTime", static_cast<int32_t>(expirationTime - 28800));
  fields.append("ExpirationTime", expirationTime);
  fields.append("ApplicationName", "app name");
  fields.append("ApplicationCritical", true);
  fields.append("ApplicationTimeout", static_cast<int32_t>(30));
  fields.append("LocationName", "console-1");
  fields.append("LocationAuthReq", false);
  fields.append("UserName", "operator");
  const signed char address[] = {static_cast<signed char>(192), static_cast<signed char>(168), 0, 1};
  fields.appendArray("LocationAddress", address, 4);
  const char* roles[] = {"Operator", "Expert"};
  fields.appendArray("Roles", roles, 2);
  // The edit can only add fields after the standard ones.
  if (edit) edit(fields);
  return fields.serialize();
}

ByteVector TokenFactory::extraFields(const Edit& edit) {
  Zavo::Serializer::Serializer fields;
  // Called unconditionally, so the edit must not be empty.
  edit(fields);
  const std::string text = fields.serialize();
  return ByteVector(text.begin(), text.end());
}

ByteVector TokenFactory::sign(const std::string& text, TestKey::Encoding encoding) const {
  ByteVector bytes(text.begin(), text.end());
  const ByteVector signature = key_.sign(bytes, encoding);
  bytes.insert(bytes.end(), signature.begin(), signature.end());
  // The bytes 64, 0, 0, 0 give the signature length least significant byte first; a token is the
  // text size plus 68 bytes.
  const signed char length[] = {64, 0, 0, 0};
  bytes.insert(bytes.end(), length, length + 4);
  return bytes;
}

}  // namespace Testing
}  // namespace RBAC
