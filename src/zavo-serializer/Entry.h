#ifndef ZAVO_SERIALIZER_ENTRY_H
#define ZAVO_SERIALIZER_ENTRY_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Array.h"
#include "EntryType.h"

namespace Zavo {
namespace Serializer {

class TokensReader;

// Value cell of an entry; the entry's type tells which member is live.
union Primitive {
  bool boolValue;
  signed char byteValue;
  int16_t shortValue;
  int32_t intValue;
  int64_t longValue;
  float floatValue;
  double doubleValue;
  ArrayBase* array;  // strings and arrays: the entry's own array object
};

// One named, typed value of a serializer.
class Entry {
 public:
  // String or array entry; the entry owns the array object.
  Entry(std::string_view name, EntryType type, std::unique_ptr<ArrayBase> array);
  // Scalar entry.
  Entry(std::string_view name, EntryType type, const Primitive& value);
  // Entry read from the text form.
  explicit Entry(TokensReader& reader);
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  ~Entry();

  // Refuses a name holding a line feed or a zero byte: the text form could not carry it.
  void setName(std::string_view name);
  // Replaces name, type and value with the next entry of the text; unchanged on failure.
  void load(TokensReader& reader);
  // Value lines of the text form, made once and kept.
  std::string toString() const;

  std::string_view name() const;
  EntryType type() const { return type_; }
  const Primitive& value() const { return value_; }

 private:
  std::string longName_;
  char shortName_[32];
  bool shortNameUsed_;
  EntryType type_;
  mutable std::string valueText_;
  std::unique_ptr<ArrayBase> ownedArray_;
  Primitive value_;
};

}  // namespace Serializer
}  // namespace Zavo

#endif
