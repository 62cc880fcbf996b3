#ifndef ZAVO_SERIALIZER_CONVERTER_H
#define ZAVO_SERIALIZER_CONVERTER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "EntryType.h"

namespace Zavo {
namespace Serializer {

// Digits of every hexadecimal writer.
extern const char HEX_CHARS[];

// Conversions between values and their lines in the text form. The readers take the exact bytes
// of a line (a `const char*` converts to it); failures are SerializerExceptions.
class Converter {
 public:
  static EntryType strToType(std::string_view text);
  static bool strToBool(std::string_view text);
  static signed char strToByte(std::string_view text);
  static int16_t strToShort(std::string_view text);
  static int32_t strToInt(std::string_view text);
  static int64_t strToLong(std::string_view text);
  static float strToFloat(std::string_view text);
  static double strToDouble(std::string_view text);
  // New zero-terminated copy of the unescaped text; the caller frees it with delete[].
  static char* strToString(std::string_view text);
  // The unescaped text; escapes and bytes that would be a zero character add nothing.
  static std::string unescape(std::string_view text);

  static std::string toString(EntryType type);
  static std::string toString(bool value);
  static std::string toString(signed char value);
  static std::string toString(int16_t value);
  static std::string toString(int32_t value);
  static std::string toString(int64_t value);
  static std::string toString(float value);
  static std::string toString(double value);
  static std::string toString(char value);
  static std::string toString(const char* text);
  // Escapes every byte of the text, zero bytes included.
  static std::string escape(std::string_view text);
};

}  // namespace Serializer
}  // namespace Zavo

#endif
