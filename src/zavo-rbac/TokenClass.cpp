/*
 * Decodes an access-control token from the bytes the servers send. The trailing signature is
 * checked against the server public key, using a SHA-1 digest of the signed part, before that part
 * is handed to the Serializer and read field by field. An optional nested ExtraFields blob
 * supplies the token type, the renewal limit and the role hints. Copying deep-copies that blob,
 * and the destructor detaches the token from ExpirationHandler. operator<< prints the fields for
 * humans.
 */
#include "TokenClass.h"

#include <cstdio>
#include <exception>

#include "ExpirationHandler.h"
#include "PublicKey.h"
#include "RbacClock.h"
#include "RbacLog.h"
#include "Serializer.h"
#include "SignatureUtil.h"
#include "TimeUtils.h"
#include "Util.h"

namespace RBAC {

namespace {

RBAC_UNIT_LOGGER();

struct SerializerFields {
  static constexpr const char* SERIAL_ID = "SerialId";
  static constexpr const char* AUTHENTICATION_TIME = "AuthenticationTime";
  static constexpr const char* EXPIRATION_TIME = "ExpirationTime";
  static constexpr const char* APPLICATION_NAME = "ApplicationName";
  static constexpr const char* APPLICATION_CRITICAL = "ApplicationCritical";
  static constexpr const char* APPLICATION_TIMEOUT = "ApplicationTimeout";
  static constexpr const char* LOCATION_NAME = "LocationName";
  static constexpr const char* LOCATION_AUTH_REQ = "LocationAuthReq";
  static constexpr const char* USER_NAME = "UserName";
  static constexpr const char* LOCATION_ADDRESS = "LocationAddress";
  static constexpr const char* ROLES = "Roles";
  static constexpr const char* EXTRA_FIELDS = "ExtraFields";
  static constexpr const char* TOKEN_TYPE = "TokenType";
  static constexpr const char* RENEW_TILL = "RenewTill";
  static constexpr const char* ROLES_HINT = "RolesHint";
  static constexpr const char* ROLES_EXPIRATION = "RolesExpiration";
};

// Copies the count elements the serializer reports at the pointer, so a count of 0 gives an empty
// result; readTexts and readInts below work the same way.
ByteVector readBytes(const Zavo::Serializer::Serializer& fields, const char* name) {
  unsigned int count = 0;
  const signed char* bytes = fields.getArrayByte(name, count);
  return ByteVector(bytes, bytes + count);
}

std::list<std::string> readTexts(const Zavo::Serializer::Serializer& fields, const char* name) {
  unsigned int count = 0;
  const char* const* texts = fields.getArrayString(name, count);
  return std::list<std::string>(texts, texts + count);
}

std::list<int32_t> readInts(const Zavo::Serializer::Serializer& fields, const char* name) {
  unsigned int count = 0;
  const int32_t* values = fields.getArrayInt(name, count);
  return std::list<int32_t>(values, values + count);
}

// Negative seconds are clamped to 0 before formatting, so a value such as -5 prints as the epoch
// itself.
std::string formatSeconds(int32_t seconds) {
  using namespace Zavo::Util::TimeUtils;
  // Only unverified tokens, whose times are 0, come near the epoch.
  return formatTime(Time(seconds > 0 ? static_cast<Time::Value>(seconds) : 0, sec));
}

}  // namespace

// Only the token type is read unconditionally. The renewal limit and both role lists keep their
// initial values when absent. rolesLifetime_ is read to run parallel to rolesHint_, as RolePicker
// expects.
ExtraFields::ExtraFields(const signed char* data, size_t count) {
  const Zavo::Serializer::Serializer fields(std::string(reinterpret_cast<const char*>(data), count));
  tokenType_ = static_cast<TokenType>(fields.getByte(SerializerFields::TOKEN_TYPE));
  if (fields.exists(SerializerFields::RENEW_TILL)) renewTill_ = fields.getLong(SerializerFields::RENEW_TILL);
  if (fields.exists(SerializerFields::ROLES_HINT)) {
    rolesHint_ = readTexts(fields, SerializerFields::ROLES_HINT);
  }
  if (fields.exists(SerializerFields::ROLES_EXPIRATION)) {
    rolesLifetime_ = readInts(fields, SerializerFields::ROLES_EXPIRATION);
  }
}

// Both constructors parse at once. Bad bytes are logged rather than thrown and leave the token
// unverified, but an unloadable key file throws ExceptionRBAC from getServerPublicKey.
TokenClass::TokenClass(const signed char* data, size_t count) : tokenEncoded_(data, data + count) {
  parse();
}

TokenClass::TokenClass(const ByteVector& bytes) : tokenEncoded_(bytes) {
  parse();
}

// An empty vector takes parse's shortest path: size 0 is below 2, so the token stays empty and
// unverified with no log line. It still needs the key file to load.
std::unique_ptr<TokenClass> TokenClass::createEmptyToken() {
  return std::unique_ptr<TokenClass>(new TokenClass(ByteVector()));
}

// Deep-copies extraFields_ so each token owns its own blob; a null blob stays null.
TokenClass::TokenClass(const TokenClass& other)
    : signatureVerified_(other.signatureVerified_),
      tokenEncoded_(other.tokenEncoded_),
      serialId_(other.serialId_),
      authenticationTime_(other.authenticationTime_),
      expirationTime_(other.expirationTime_),
      applicationName_(other.applicationName_),
      isCritical_(other.isCritical_),
      applicationTimeout_(other.applicationTimeout_),
      locationName_(other.locationName_),
      locationAuthReq_(other.locationAuthReq_),
      userName_(other.userName_),
      locationAddress_(other.locationAddress_),
      roles_(other.roles_),
      extraFields_(other.extraFields_ ? new ExtraFields(*other.extraFields_) : nullptr),
      tokenType_(other.tokenType_) {}

// Every copy that can throw is made into locals first, and only then are the members swapped in,
// so a failed copy leaves *this unchanged.
TokenClass& TokenClass::operator=(const TokenClass& other) {
  if (this == &other) return *this;
  std::unique_ptr<ExtraFields> extraFields(other.extraFields_ ? new ExtraFields(*other.extraFields_)
                                                              : nullptr);
  ByteVector tokenEncoded = other.tokenEncoded_;
  ByteVector locationAddress = other.locationAddress_;
  std::list<std::string> roles = other.roles_;
  std::string applicationName = other.applicationName_;
  std::string locationName = other.locationName_;
  std::string userName = other.userName_;
  // Nothing below throws.
  signatureVerified_ = other.signatureVerified_;
  tokenEncoded_.swap(tokenEncoded);
  serialId_ = other.serialId_;
  authenticationTime_ = other.authenticationTime_;
  expirationTime_ = other.expirationTime_;
  applicationName_.swap(applicationName);
  isCritical_ = other.isCritical_;
  applicationTimeout_ = other.applicationTimeout_;
  locationName_.swap(locationName);
  locationAuthReq_ = other.locationAuthReq_;
  userName_.swap(userName);
  locationAddress_.swap(locationAddress);
  roles_.swap(roles);
  extraFields_.swap(extraFields);
  tokenType_ = other.tokenType_;
  return *this;
}

// Asks ExpirationHandler to drop what it holds for this token, so nothing there refers to it once
// it is gone.
TokenClass::~TokenClass() {
  ExpirationHandler::removeAll(*this);
}

// An unverified token always counts as expired. Otherwise the token is expired once now passes
// expirationTime_ minus timeFrame: with expiry 1000 and timeFrame 60, second 940 is still valid
// and 941 is expired. The subtraction runs in int64_t.
bool TokenClass::isTokenExpired(int32_t timeFrame) const {
  if (!signatureVerified_) return true;
  return Clock::nowSeconds() > static_cast<int64_t>(expirationTime_) - timeFrame;
}

// Listeners are kept by ExpirationHandler rather than in the token, which lets adding and removing
// work on a const token.
void TokenClass::addExpirationListener(ExpirationListener* listener) const {
  ExpirationHandler::addExpirationListener(*this, listener);
}

void TokenClass::removeExpirationListener(ExpirationListener* listener) const {
  ExpirationHandler::removeExpirationListener(*this, listener);
}

void TokenClass::parse() {
  // Reset first so every early return below leaves the token unverified.
  signatureVerified_ = false;
  // The key is fetched before any size check, so even an empty token needs the key file; a load
  // failure propagates as ExceptionRBAC.
  const PublicKey& key = PublicKey::getServerPublicKey();

  const size_t size = tokenEncoded_.size();
  // The bytes must be longer than the signature plus its length field. Fewer than 2 bytes count as
  // no token and are silently emptied; anything else this short is logged and kept as received.
  if (size <= SIGNATURE_SIZE + SIGNATURE_LENGTH_SIZE) {
    if (size < 2) {
      tokenEncoded_.clear();
    } else {
      RBAC_ERROR("Token size is too small: %d", static_cast<int>(size));
    }
    return;
  }

  // The signature is checked before any field is read: only signed bytes reach the parser.
  const size_t signedSize = size - SIGNATURE_SIZE - SIGNATURE_LENGTH_SIZE;
  // Layout: the signed bytes, then the signature, then its length in the last
  // SIGNATURE_LENGTH_SIZE bytes. A stored length other than SIGNATURE_SIZE rejects the token.
  const int32_t signatureLength = Util::getLong(&tokenEncoded_[size - SIGNATURE_LENGTH_SIZE]);
  if (signatureLength != static_cast<int32_t>(SIGNATURE_SIZE)) {
    RBAC_ERROR("Signature length isn't correct: %d", signatureLength);
    return;
  }
  // For a total size S, the signed part is S minus SIGNATURE_SIZE minus SIGNATURE_LENGTH_SIZE
  // bytes, and the signature is the SIGNATURE_SIZE bytes right after it.
  const ByteVector signature(tokenEncoded_.begin() + signedSize,
                             tokenEncoded_.begin() + signedSize + SIGNATURE_SIZE);
  // The digest covers only the signed part, never the signature or its length.
  const ByteVector digest = SignatureUtil::generateSHA1Digest(tokenEncoded_.data(), signedSize);
  if (!key.verifySignature(digest, signature)) {
    RBAC_ERROR("Token signature doesn't verify");
    return;
  }

  // Any throw while reading the fields, including from a nested ExtraFields, is logged and
  // swallowed. signatureVerified_ is set only after readFields returns, so such a token stays
  // unverified and isTokenExpired reports it expired.
  try {
    const Zavo::Serializer::Serializer fields(
        std::string(reinterpret_cast<const char*>(tokenEncoded_.data()), signedSize));
    readFields(fields);
    signatureVerified_ = true;
  } catch (const std::exception& e) {
    RBAC_ERROR("%s", e.what());
  } catch (...) {
    RBAC_ERROR("Unknown exception while reading the token fields");
  }
}

// Every field except ExtraFields is read unconditionally. When present, ExtraFields is a nested
// serialized blob whose token type replaces TT_APPLICATION.
void TokenClass::readFields(const Zavo::Serializer::Serializer& fields) {
  serialId_ = fields.getInt(SerializerFields::SERIAL_ID);
  authenticationTime_ = fields.getInt(SerializerFields::AUTHENTICATION_TIME);
  expirationTime_ = fields.getInt(SerializerFields::EXPIRATION_TIME);
  applicationName_ = fields.getString(SerializerFields::APPLICATION_NAME);
  isCritical_ = fields.getBool(SerializerFields::APPLICATION_CRITICAL);
  applicationTimeout_ = fields.getInt(SerializerFields::APPLICATION_TIMEOUT);
  locationName_ = fields.getString(SerializerFields::LOCATION_NAME);
  locationAuthReq_ = fields.getBool(SerializerFields::LOCATION_AUTH_REQ);
  userName_ = fields.getString(SerializerFields::USER_NAME);
  locationAddress_ = readBytes(fields, SerializerFields::LOCATION_ADDRESS);
  // splice moves the nodes of the list just read onto the end of roles_ without copying the
  // strings.
  roles_.splice(roles_.end(), readTexts(fields, SerializerFields::ROLES));
  tokenType_ = TT_APPLICATION;
  if (fields.exists(SerializerFields::EXTRA_FIELDS)) {
    const ByteVector bytes = readBytes(fields, SerializerFields::EXTRA_FIELDS);
    extraFields_.reset(new ExtraFields(bytes.data(), bytes.size()));
    tokenType_ = extraFields_->getTokenType();
  }
}

// Prints one labelled line per field; the two times go through formatSeconds and the address
// through Util::ipToString.
std::ostream& operator<<(std::ostream& out, const TokenClass& token) {
  char serial[16];
  // The cast to uint32_t makes a negative serial print as its 32-bit pattern, for example -1 as
  // ffffffff. Eight hex digits plus the terminator fit the 16-byte buffer.
  std::snprintf(serial, sizeof(serial), "%08x", static_cast<uint32_t>(token.getSerialID()));
  // Flags print as true or false here; noboolalpha at the end makes the caller's stream print
  // bools as 1 or 0 afterwards.
  out << std::boolalpha;
  out << "Token length:        " << token.getRbacServerResponse().size() << std::endl;
  out << "SerialId:            0x" << serial << std::endl;
  out << "AuthenticationTime:  " << formatSeconds(token.getAuthenticationTime()) << std::endl;
  out << "ExpirationTime:      " << formatSeconds(token.getExpirationTime()) << std::endl;
  out << "ApplicationName:     " << token.getApplicationName() << std::endl;
  out << "ApplicationCritical: " << token.isApplicationCritical() << std::endl;
  out << "ApplicationTimeout:  " << token.getApplicationTimeout() << std::endl;
  out << "LocationName:        " << token.getLocationName() << std::endl;
  out << "LocationAddress:     " << Util::ipToString(token.getLocationAddress()) << std::endl;
  out << "LocationAuthReq:     " << token.getLocationAuthReq() << std::endl;
  out << "UserName:            " << token.getUserName() << std::endl;
  out << "Roles: " << Util::rolesToString(token.getRoles()) << std::endl;
  out << "Signature verifies:  " << token.isSignatureVerified() << std::endl;
  out << std::noboolalpha;
  return out;
}

}  // namespace RBAC
