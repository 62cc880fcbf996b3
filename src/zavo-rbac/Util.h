#ifndef ZAVO_RBAC_UTIL_H
#define ZAVO_RBAC_UTIL_H

#include <cstdint>
#include <list>
#include <string>

#include "ByteVector.h"

namespace RBAC {

enum OperationType { OT_GET = 1, OT_SET = 2, OT_MONITOR_ON = 3 };

namespace Util {

// Two lower-case hex digits, high nibble first.
std::string charToHex(signed char byte);
std::string convertToHex(const ByteVector& bytes);
// Every byte as '%' and its two hex digits, letters and digits included.
std::string encodePercent(const std::string& text);
// Four bytes, least significant first.
int32_t getLong(const signed char* bytes);
std::string toString(OperationType type);
// Dotted decimal of the address bytes.
std::string ipToString(const ByteVector& address);
std::string rolesToString(const std::list<std::string>& roles);

}  // namespace Util
}  // namespace RBAC

#endif
