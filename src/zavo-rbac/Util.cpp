/*
 * Hex, percent and dotted-decimal text for bytes, a little-endian 32-bit reader, and display names
 * for operation types and role lists.
 */
#include "Util.h"

namespace RBAC {
namespace Util {

std::string charToHex(signed char byte) {
  static const char digits[] = "0123456789abcdef";
  const unsigned char value = static_cast<unsigned char>(byte);
  // The byte is widened as unsigned so the shift cannot drag in sign bits: byte -1 becomes 255,
  // giving digits[15] twice, "ff".
  return std::string{digits[value >> 4], digits[value & 0x0F]};
}

std::string convertToHex(const ByteVector& bytes) {
  std::string result;
  result.reserve(bytes.size() * 2);
  for (signed char byte : bytes) result += charToHex(byte);
  return result;
}

std::string encodePercent(const std::string& text) {
  std::string result;
  // Each input byte becomes exactly three characters, so this reserve is the final size.
  result.reserve(text.size() * 3);
  for (char c : text) {
    result += '%';
    result += charToHex(static_cast<signed char>(c));
  }
  return result;
}

int32_t getLong(const signed char* bytes) {
  uint32_t value = 0;
  // Reads from byte 3 down to byte 0, shifting each earlier one up: bytes 01 02 03 04 give
  // 0x04030201.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return static_cast<int32_t>(value);
}

std::string toString(OperationType type) {
  switch (type) {
    case OT_GET:
      return "GET";
    case OT_SET:
      return "SET";
    case OT_MONITOR_ON:
      return "MONITOR";
  }
  // A value outside the three enumerators gives an empty string.
  return std::string();
}

std::string ipToString(const ByteVector& address) {
  // Any length is printed the same way, so a malformed address never reads past its end.
  std::string result;
  for (size_t i = 0; i < address.size(); ++i) {
    if (i > 0) result += '.';
    result += std::to_string(static_cast<unsigned char>(address[i]));
  }
  return result;
}

std::string rolesToString(const std::list<std::string>& roles) {
  std::string result;
  // Empty before the first role, so roles {A, B} give "A, B" with no leading separator.
  const char* separator = "";
  for (const std::string& role : roles) {
    result += separator;
    result += role;
    separator = ", ";
  }
  return result;
}

}  // namespace Util
}  // namespace RBAC
