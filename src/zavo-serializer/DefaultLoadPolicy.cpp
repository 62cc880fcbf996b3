#include <algorithm>
#include <cstring>

#include "Array.h"
#include "Converter.h"
#include "SerializerException.h"
#include "TokensReader.h"

namespace Zavo {
namespace Serializer {

namespace {

void convert(std::string_view line, bool& element) {
  element = Converter::strToBool(line);
}
void convert(std::string_view line, int16_t& element) {
  element = Converter::strToShort(line);
}
void convert(std::string_view line, int32_t& element) {
  element = Converter::strToInt(line);
}
void convert(std::string_view line, int64_t& element) {
  element = Converter::strToLong(line);
}
void convert(std::string_view line, float& element) {
  element = Converter::strToFloat(line);
}
void convert(std::string_view line, double& element) {
  element = Converter::strToDouble(line);
}

void convert(std::string_view line, const char*& element) {
  element = Converter::strToString(line);
}

}  // namespace

template <typename T>
std::unique_ptr<ArrayBase> DefaultLoadPolicy::load(TokensReader& reader, uint32_t count) {
  // Each element takes a line of at least one byte: a count the rest of the text cannot hold is
  // refused before anything is allocated.
  if (count > reader.remaining()) throw SerializerException("TokensReader::next(): Out of range");
  auto array = std::make_unique<ArrayImpl<T, CopyPolicy>>();
  // The array object owns the elements from here on, so a failing line frees what was read.
  T* elements = new T[count]();
  array->data = elements;
  array->size = count;
  for (uint32_t i = 0; i < count; ++i) convert(reader.nextToken(), elements[i]);
  return array;
}

template <>
std::unique_ptr<ArrayBase> DefaultLoadPolicy::load<char>(TokensReader& reader, uint32_t count) {
  auto array = std::make_unique<ArrayImpl<char, CopyPolicy>>();
  array->data = Converter::strToString(reader.nextToken());
  // Never let the size reach past the decoded text (which holds no zero byte).
  array->size = std::min(count, static_cast<uint32_t>(std::strlen(array->data)));
  return array;
}

template <>
std::unique_ptr<ArrayBase> DefaultLoadPolicy::load<signed char>(TokensReader& reader, uint32_t count) {
  const std::string_view line = reader.nextToken();
  if (line.size() != 2 * static_cast<uint64_t>(count))
    throw SerializerException("DefaultLoadPolicy<signed char>::load(): Byte array is too short");
  auto array = std::make_unique<ArrayImpl<signed char, CopyPolicy>>();
  signed char* elements = new signed char[count];
  array->data = elements;
  array->size = count;
  for (uint32_t i = 0; i < count; ++i)
    elements[i] = Converter::strToByte(line.substr(2 * static_cast<size_t>(i)));
  return array;
}

template std::unique_ptr<ArrayBase> DefaultLoadPolicy::load<bool>(TokensReader&, uint32_t);
template std::unique_ptr<ArrayBase> DefaultLoadPolicy::load<int16_t>(TokensReader&, uint32_t);
template std::unique_ptr<ArrayBase> DefaultLoadPolicy::load<int32_t>(TokensReader&, uint32_t);
template std::unique_ptr<ArrayBase> DefaultLoadPolicy::load<int64_t>(TokensReader&, uint32_t);
template std::unique_ptr<ArrayBase> DefaultLoadPolicy::load<float>(TokensReader&, uint32_t);
template std::unique_ptr<ArrayBase> DefaultLoadPolicy::load<double>(TokensReader&, uint32_t);
template std::unique_ptr<ArrayBase> DefaultLoadPolicy::load<const char*>(TokensReader&, uint32_t);

}  // namespace Serializer
}  // namespace Zavo
