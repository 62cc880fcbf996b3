/*
 * Holds one named, typed value and moves it to and from a line-based text form. In that form an
 * entry is a name line, a type-name line, and then either one scalar line or a count line followed
 * by the element text. An entry is built from a name and value, or from a TokensReader through
 * load. toString builds the value lines once and keeps them in valueText_ until load replaces the
 * value. Names of up to 31 bytes sit in shortName_, longer ones in longName_, and shortNameUsed_
 * tells which one is live; string and array entries own their array through ownedArray_, and
 * value_.array points at it.
 */
#include "Entry.h"

#include <cstring>

#include "Converter.h"
#include "SerializerException.h"
#include "TokensReader.h"

namespace Zavo {
namespace Serializer {

namespace {

// Must equal the size of shortName_: a 31-byte name plus its terminator fits, and a 32-byte name
// goes to longName_.
constexpr size_t SHORT_NAME_SIZE = 32;
// A guess used only to reserve capacity; the text produced does not depend on it.
constexpr size_t TEXT_PER_ELEMENT = 20;

// Relies on the array codes 8 to 15 being contiguous; TYPE_STRING (7) lies outside the range, so
// callers test it separately.
bool isArray(EntryType type) {
  return type >= TYPE_BOOL_ARRAY && type <= TYPE_STRING_ARRAY;
}

// Counts are written as signed 32-bit numbers; the reader takes their low 32 bits back.
std::string countLine(uint32_t count) {
  return std::to_string(static_cast<int32_t>(count));
}

// T must be the element type that matches the entry's type, and value.array must point at an Array
// of that T; nothing here checks either.
template <typename T>
const Array<T>& arrayOf(const Primitive& value) {
  return *static_cast<const Array<T>*>(value.array);
}

// The count is the raw length before escaping, and all characters go on one line, so escaping must
// keep line feeds out. Example: "a b" gives "3\na%20b".
std::string stringText(const Primitive& value) {
  const Array<char>& string = arrayOf<char>(value);
  std::string text = countLine(string.size);
  text.reserve(text.size() + 1 + TEXT_PER_ELEMENT * string.size);
  text += '\n';
  text += Converter::escape(std::string_view(string.data, string.size));
  return text;
}

// All bytes go on one line, each as two hex digits with no separator. Example: {10, -1} gives
// "2\n0AFF".
std::string byteArrayText(const Primitive& value) {
  const Array<signed char>& bytes = arrayOf<signed char>(value);
  std::string text = countLine(bytes.size);
  text.reserve(text.size() + 1 + TEXT_PER_ELEMENT * bytes.size);
  text += '\n';
  for (uint32_t i = 0; i < bytes.size; ++i) text += Converter::toString(bytes.data[i]);
  return text;
}

// Each element gets its own line after the count, so an empty array gives just "0". Example: ints
// {1, -2} give "2\n1\n-2".
template <typename T>
std::string arrayText(const Primitive& value) {
  const Array<T>& elements = arrayOf<T>(value);
  std::string text = countLine(elements.size);
  text.reserve(text.size() + TEXT_PER_ELEMENT * elements.size);
  for (uint32_t i = 0; i < elements.size; ++i) {
    text += '\n';
    text += Converter::toString(elements.data[i]);
  }
  return text;
}

// The default branch serves TYPE_DOUBLE. load sends strings and arrays to readArray, so only
// scalar types reach this function.
Primitive readScalar(EntryType type, std::string_view line) {
  Primitive value{};
  switch (type) {
    case TYPE_BOOL:
      value.boolValue = Converter::strToBool(line);
      break;
    case TYPE_BYTE:
      value.byteValue = Converter::strToByte(line);
      break;
    case TYPE_SHORT:
      value.shortValue = Converter::strToShort(line);
      break;
    case TYPE_INT:
      value.intValue = Converter::strToInt(line);
      break;
    case TYPE_LONG:
      value.longValue = Converter::strToLong(line);
      break;
    case TYPE_FLOAT:
      value.floatValue = Converter::strToFloat(line);
      break;
    default:
      value.doubleValue = Converter::strToDouble(line);
      break;
  }
  return value;
}

// Reads the count token first, then the load policy takes the element tokens; the default branch
// serves TYPE_STRING_ARRAY. The count goes through strToLong and keeps its low 32 bits, so "-1"
// becomes 4294967295.
std::unique_ptr<ArrayBase> readArray(EntryType type, TokensReader& reader) {
  const auto count = static_cast<uint32_t>(Converter::strToLong(reader.nextToken()));
  switch (type) {
    case TYPE_STRING:
      return DefaultLoadPolicy::load<char>(reader, count);
    case TYPE_BOOL_ARRAY:
      return DefaultLoadPolicy::load<bool>(reader, count);
    case TYPE_BYTE_ARRAY:
      return DefaultLoadPolicy::load<signed char>(reader, count);
    case TYPE_SHORT_ARRAY:
      return DefaultLoadPolicy::load<int16_t>(reader, count);
    case TYPE_INT_ARRAY:
      return DefaultLoadPolicy::load<int32_t>(reader, count);
    case TYPE_LONG_ARRAY:
      return DefaultLoadPolicy::load<int64_t>(reader, count);
    case TYPE_FLOAT_ARRAY:
      return DefaultLoadPolicy::load<float>(reader, count);
    case TYPE_DOUBLE_ARRAY:
      return DefaultLoadPolicy::load<double>(reader, count);
    default:
      return DefaultLoadPolicy::load<const char*>(reader, count);
  }
}

// The view is given an explicit length of 2 so that the zero byte is part of the search set. A
// plain "\n\0" literal would end at the zero and search for the line feed alone.
void checkName(std::string_view name) {
  if (name.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos)
    SerializerException::throwError("Entry name %s holds a line feed or a zero byte",
                                    std::string(name).c_str());
}

}  // namespace

// If setName throws, the already-built ownedArray_ is destroyed with the failed entry, so the
// array does not leak.
Entry::Entry(std::string_view name, EntryType type, std::unique_ptr<ArrayBase> array)
    : shortName_{}, shortNameUsed_(true), type_(type), ownedArray_(std::move(array)), value_{} {
  setName(name);
  value_.array = ownedArray_.get();
}

// Scalar entry: ownedArray_ stays empty and the value is copied as given.
Entry::Entry(std::string_view name, EntryType type, const Primitive& value)
    : shortName_{}, shortNameUsed_(true), type_(type), value_(value) {
  setName(name);
}

// TYPE_BOOL is only a placeholder until load runs; if load throws, the entry is never constructed.
Entry::Entry(TokensReader& reader) : shortName_{}, shortNameUsed_(true), type_(TYPE_BOOL), value_{} {
  load(reader);
}

Entry::~Entry() = default;

// checkName runs first, so a refused name leaves the old name in place. Example: a 31-byte name
// takes the inline buffer and clears longName_; a 32-byte name takes longName_ and empties
// shortName_.
void Entry::setName(std::string_view name) {
  checkName(name);
  if (name.size() < SHORT_NAME_SIZE) {
    std::memcpy(shortName_, name.data(), name.size());
    shortName_[name.size()] = '\0';
    longName_.clear();
    shortNameUsed_ = true;
  } else {
    longName_.assign(name.data(), name.size());
    shortName_[0] = '\0';
    shortNameUsed_ = false;
  }
}

// shortName_ can be read up to its terminator because checkName keeps zero bytes out of names.
std::string_view Entry::name() const {
  return shortNameUsed_ ? std::string_view(shortName_) : longName_;
}

void Entry::load(TokensReader& reader) {
  // Everything is read before the entry changes, so a failure leaves it as it was.
  const std::string_view name = reader.nextToken();
  // The name is checked before any value token is read, so a bad name fails before the type or
  // value is parsed.
  checkName(name);
  const EntryType type = Converter::strToType(reader.nextToken());
  Primitive value{};
  std::unique_ptr<ArrayBase> array;
  // Strings take the array path. value.array keeps pointing at the same object after the
  // unique_ptr moves into ownedArray_, because a move does not relocate the object.
  if (type == TYPE_STRING || isArray(type)) {
    array = readArray(type, reader);
    value.array = array.get();
  } else {
    value = readScalar(type, reader.nextToken());
  }
  setName(name);
  type_ = type;
  ownedArray_ = std::move(array);
  value_ = value;
  // Drops the cached text so that toString rebuilds it for the new value.
  valueText_.clear();
}

// An empty valueText_ means the text has not been built yet; string and array text always starts
// with a count line. The result is returned by value, so callers get a copy of the cache.
std::string Entry::toString() const {
  if (!valueText_.empty()) return valueText_;
  switch (type_) {
    case TYPE_BOOL:
      valueText_ = Converter::toString(value_.boolValue);
      break;
    case TYPE_BYTE:
      valueText_ = Converter::toString(value_.byteValue);
      break;
    case TYPE_SHORT:
      valueText_ = Converter::toString(value_.shortValue);
      break;
    case TYPE_INT:
      valueText_ = Converter::toString(value_.intValue);
      break;
    case TYPE_LONG:
      valueText_ = Converter::toString(value_.longValue);
      break;
    case TYPE_FLOAT:
      valueText_ = Converter::toString(value_.floatValue);
      break;
    case TYPE_DOUBLE:
      valueText_ = Converter::toString(value_.doubleValue);
      break;
    case TYPE_STRING:
      valueText_ = stringText(value_);
      break;
    case TYPE_BOOL_ARRAY:
      valueText_ = arrayText<bool>(value_);
      break;
    case TYPE_BYTE_ARRAY:
      valueText_ = byteArrayText(value_);
      break;
    case TYPE_SHORT_ARRAY:
      valueText_ = arrayText<int16_t>(value_);
      break;
    case TYPE_INT_ARRAY:
      valueText_ = arrayText<int32_t>(value_);
      break;
    case TYPE_LONG_ARRAY:
      valueText_ = arrayText<int64_t>(value_);
      break;
    case TYPE_FLOAT_ARRAY:
      valueText_ = arrayText<float>(value_);
      break;
    case TYPE_DOUBLE_ARRAY:
      valueText_ = arrayText<double>(value_);
      break;
    case TYPE_STRING_ARRAY:
      valueText_ = arrayText<const char*>(value_);
      break;
  }
  return valueText_;
}

}  // namespace Serializer
}  // namespace Zavo
