#ifndef ZAVO_SERIALIZER_ENTRYTYPE_H
#define ZAVO_SERIALIZER_ENTRYTYPE_H

#include <cstdint>

namespace Zavo {
namespace Serializer {

// Type of a serializer entry; the codes are those of the text form's type names.
enum EntryType : int32_t {
  TYPE_BOOL = 0,
  TYPE_BYTE = 1,
  TYPE_SHORT = 2,
  TYPE_INT = 3,
  TYPE_LONG = 4,
  TYPE_FLOAT = 5,
  TYPE_DOUBLE = 6,
  TYPE_STRING = 7,
  TYPE_BOOL_ARRAY = 8,
  TYPE_BYTE_ARRAY = 9,
  TYPE_SHORT_ARRAY = 10,
  TYPE_INT_ARRAY = 11,
  TYPE_LONG_ARRAY = 12,
  TYPE_FLOAT_ARRAY = 13,
  TYPE_DOUBLE_ARRAY = 14,
  TYPE_STRING_ARRAY = 15
};

}  // namespace Serializer
}  // namespace Zavo

#endif
