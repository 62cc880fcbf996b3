#ifndef ZAVO_SERIALIZER_ARRAY_H
#define ZAVO_SERIALIZER_ARRAY_H

#include <cstdint>
#include <memory>

#include "EntryType.h"

namespace Zavo {
namespace Serializer {

class TokensReader;

// Lets an entry delete any array object through one pointer.
class ArrayBase {
 public:
  virtual ~ArrayBase() = default;
};

// Elements of a string or an array entry; `size` of a string excludes its terminating zero.
template <typename T>
class Array : public ArrayBase {
 public:
  const T* data = nullptr;
  uint32_t size = 0;
};

// The array object owns its elements (each one array allocation).
struct CopyPolicy {
  template <typename T>
  static void release(const T* data, uint32_t) {
    delete[] data;
  }
  static void release(const char* const* data, uint32_t size) {
    if (data == nullptr) return;
    for (uint32_t i = 0; i < size; ++i) delete[] data[i];
    delete[] data;
  }
};

// The elements belong to the caller, who keeps them alive while the entry exists.
struct ShallowCopyPolicy {
  template <typename T>
  static void release(const T*, uint32_t) {}
};

// Reads the `count` elements of a string or array entry from the text form into a new owning array
// object; the other arrays take one line per element.
struct DefaultLoadPolicy {
  template <typename T>
  static std::unique_ptr<ArrayBase> load(TokensReader& reader, uint32_t count);
};
// A string: one escaped line; `count` is its size, cut to the decoded text.
template <>
std::unique_ptr<ArrayBase> DefaultLoadPolicy::load<char>(TokensReader& reader, uint32_t count);
// A byte array: one line of exactly two hexadecimal digits per element.
template <>
std::unique_ptr<ArrayBase> DefaultLoadPolicy::load<signed char>(TokensReader& reader, uint32_t count);

template <typename T, typename OwnershipPolicy, typename LoadPolicy = DefaultLoadPolicy>
class ArrayImpl : public Array<T> {
 public:
  ArrayImpl() = default;
  ArrayImpl(const T* data, uint32_t size) {
    this->data = data;
    this->size = size;
  }
  ArrayImpl(const ArrayImpl&) = delete;
  ArrayImpl& operator=(const ArrayImpl&) = delete;
  ~ArrayImpl() override { OwnershipPolicy::release(this->data, this->size); }
};

// Entry type of an array of T.
template <typename T>
struct ArrayEntryType;
template <>
struct ArrayEntryType<bool> {
  static constexpr EntryType value = TYPE_BOOL_ARRAY;
};
template <>
struct ArrayEntryType<signed char> {
  static constexpr EntryType value = TYPE_BYTE_ARRAY;
};
template <>
struct ArrayEntryType<int16_t> {
  static constexpr EntryType value = TYPE_SHORT_ARRAY;
};
template <>
struct ArrayEntryType<int32_t> {
  static constexpr EntryType value = TYPE_INT_ARRAY;
};
template <>
struct ArrayEntryType<int64_t> {
  static constexpr EntryType value = TYPE_LONG_ARRAY;
};
template <>
struct ArrayEntryType<float> {
  static constexpr EntryType value = TYPE_FLOAT_ARRAY;
};
template <>
struct ArrayEntryType<double> {
  static constexpr EntryType value = TYPE_DOUBLE_ARRAY;
};
template <>
struct ArrayEntryType<const char*> {
  static constexpr EntryType value = TYPE_STRING_ARRAY;
};

}  // namespace Serializer
}  // namespace Zavo

#endif
