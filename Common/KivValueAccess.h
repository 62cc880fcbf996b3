#ifndef COMMON_KIVVALUEACCESS_H
#define COMMON_KIVVALUEACCESS_H

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "kivData.h"
#include "kivDataEntry.h"
#include "kivException.h"

// How the value holders read and insert the middleware values of one element
// type: its scalar and array value types and their readers in a kivDataEntry.
template <class T>
struct KivEntryValue;

#define KIV_ENTRY_VALUE(T, SCALAR, ARRAY, EXTRACT, VIEW)                                        \
  template <>                                                                                   \
  struct KivEntryValue<T> {                                                                     \
    static constexpr kivDataEntry::ValueType scalarType = kivDataEntry::SCALAR;                 \
    static constexpr kivDataEntry::ValueType arrayType = kivDataEntry::ARRAY;                   \
    static T scalar(const kivDataEntry& e) { return e.EXTRACT(); }                              \
    static std::add_const_t<T>* array(const kivDataEntry& e, kivCount& n) { return e.VIEW(n); } \
  }

KIV_ENTRY_VALUE(bool, TYPE_BOOLEAN, TYPE_BOOLEAN_ARRAY, extractBoolean, getBooleanArray);
KIV_ENTRY_VALUE(signed char, TYPE_BYTE, TYPE_BYTE_ARRAY, extractByte, getByteArray);
KIV_ENTRY_VALUE(int16_t, TYPE_SHORT, TYPE_SHORT_ARRAY, extractShort, getShortArray);
KIV_ENTRY_VALUE(int32_t, TYPE_INT, TYPE_INT_ARRAY, extractInt, getIntArray);
KIV_ENTRY_VALUE(longlong, TYPE_LONG, TYPE_LONG_ARRAY, extractLong, getLongArray);
KIV_ENTRY_VALUE(float, TYPE_FLOAT, TYPE_FLOAT_ARRAY, extractFloat, getFloatArray);
KIV_ENTRY_VALUE(double, TYPE_DOUBLE, TYPE_DOUBLE_ARRAY, extractDouble, getDoubleArray);
KIV_ENTRY_VALUE(const char*, TYPE_STRING, TYPE_STRING_ARRAY, getString, getStringArray);

#undef KIV_ENTRY_VALUE

// The entry's value as a new array of converted elements (array new of the
// converted type): a scalar gives one element, an array as many as it has
// (none and a null array when it is empty). False, with nothing given out,
// for any other value type, and for an array when only a scalar will do.
template <class From, class Convert>
bool readElements(const kivDataEntry& e, bool scalarOnly, Convert convert, void*& elements, int32_t& count) {
  using Access = KivEntryValue<From>;
  using To = decltype(convert(std::declval<From>()));
  try {
    From scalar{};
    const From* values = &scalar;
    kivCount n = 1;
    if (e.getValueType() == Access::scalarType) {
      scalar = Access::scalar(e);
    } else if (!scalarOnly && e.getValueType() == Access::arrayType) {
      values = Access::array(e, n);
    } else {
      return false;
    }
    std::unique_ptr<To[]> converted(n > 0 ? new To[n]() : nullptr);
    try {
      for (kivCount i = 0; i < n; ++i) converted[i] = convert(values[i]);
    } catch (...) {
      if constexpr (std::is_same_v<To, char*>) {
        for (kivCount i = 0; i < n; ++i) delete[] converted[i];
      }
      throw;
    }
    elements = converted.release();
    count = static_cast<int32_t>(n);
    return true;
  } catch (const kivTypeMismatch&) {
    return false;
  }
}

// The insert's form of a string: a null string is the empty one.
inline const char* insertableText(const char* text) {
  return text != nullptr ? text : "";
}

// Inserts count values under tag: exactly one as a scalar, any other count
// (0 included) as an array, which the insert copies.
template <class T>
void insertElements(kivData& data, const char* tag, const T* values, int32_t count) {
  if (count == 1) {
    data.insert(tag, values[0]);
  } else {
    data.insert(tag, const_cast<T*>(values), static_cast<kivCount>(count));
  }
}

// The same for values converted first, each with convert.
template <class From, class Convert>
void insertConverted(kivData& data, const char* tag, const From* values, int32_t count, Convert convert) {
  using To = decltype(convert(std::declval<From>()));
  if (count == 1) {
    data.insert(tag, convert(values[0]));
    return;
  }
  std::unique_ptr<To[]> converted(count > 0 ? new To[count] : nullptr);
  for (int32_t i = 0; i < count; ++i) converted[i] = convert(values[i]);
  insertElements<To>(data, tag, converted.get(), count);
}

#endif
