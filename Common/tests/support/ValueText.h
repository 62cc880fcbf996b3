/*
 * Turns middleware entries and platform value holders into texts that tests compare: the element
 * overloads print one value by its C++ type, join lists an array's elements with them, and the two
 * of functions pick the getter or view from the value's type and hand it on.
 */
#ifndef COMMON_TESTS_SUPPORT_VALUETEXT_H
#define COMMON_TESTS_SUPPORT_VALUETEXT_H

#include <cstdio>
#include <string>

#include "DpeVars.h"
#include "kivDataEntry.h"

// Values of middleware entries and datapoint holders as short texts for the
// tests, read with the entry's own getters: elements joined with ", ",
// integers in decimal, floats with "%.17g" (floats widened to double).
namespace ValueText {

// %.17g gives as many digits as a double needs to read back the same value, so 0.1 prints as
// 0.10000000000000001 and 1.0 as 1.
inline std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.17g", value);
  return text;
}

inline std::string element(bool value) {
  return value ? "1" : "0";
}
inline std::string element(signed char value) {
  return std::to_string(value);
}
// A plain char prints by its unsigned value, so byte 0xFF gives "255" where a signed char with the
// same bits gives "-1".
inline std::string element(char value) {
  return std::to_string(static_cast<unsigned char>(value));
}
inline std::string element(int16_t value) {
  return std::to_string(value);
}
inline std::string element(int32_t value) {
  return std::to_string(value);
}
inline std::string element(uint32_t value) {
  return std::to_string(value);
}
inline std::string element(longlong value) {
  return std::to_string(value);
}
inline std::string element(float value) {
  return number(value);
}
inline std::string element(double value) {
  return number(value);
}
inline std::string element(const char* value) {
  return value != nullptr ? value : "(null)";
}

template <class T>
std::string join(const T* values, int64_t count) {
  std::string text;
  // The separator goes only before the second and later elements; a count of 0 or less gives an
  // empty text.
  for (int64_t i = 0; i < count; ++i) text += (i > 0 ? ", " : "") + element(values[i]);
  return text;
}

// The entry's value; "(none)" for a null entry.
inline std::string of(const kivDataEntry& e) {
  using E = kivDataEntry;
  // The array getters fill this with the element count that join then reads.
  kivCount n = 0;
  switch (e.getValueType()) {
    case E::TYPE_BOOLEAN:
      return element(e.extractBoolean());
    case E::TYPE_BYTE:
      return element(e.extractByte());
    case E::TYPE_SHORT:
      return element(e.extractShort());
    case E::TYPE_INT:
      return element(e.extractInt());
    case E::TYPE_LONG:
      return element(e.extractLong());
    case E::TYPE_FLOAT:
      return element(e.extractFloat());
    case E::TYPE_DOUBLE:
      return element(e.extractDouble());
    case E::TYPE_STRING:
      return element(e.getString());
    case E::TYPE_BOOLEAN_ARRAY: {
      const bool* v = e.getBooleanArray(n);
      return join(v, n);
    }
    case E::TYPE_BYTE_ARRAY: {
      const signed char* v = e.getByteArray(n);
      return join(v, n);
    }
    case E::TYPE_SHORT_ARRAY: {
      const int16_t* v = e.getShortArray(n);
      return join(v, n);
    }
    case E::TYPE_INT_ARRAY: {
      const int32_t* v = e.getIntArray(n);
      return join(v, n);
    }
    case E::TYPE_LONG_ARRAY: {
      const longlong* v = e.getLongArray(n);
      return join(v, n);
    }
    case E::TYPE_FLOAT_ARRAY: {
      const float* v = e.getFloatArray(n);
      return join(v, n);
    }
    case E::TYPE_DOUBLE_ARRAY: {
      const double* v = e.getDoubleArray(n);
      return join(v, n);
    }
    case E::TYPE_STRING_ARRAY: {
      const char** v = e.getStringArray(n);
      return join(v, n);
    }
    // Any type not listed above also gives "(none)".
    default:
      return "(none)";
  }
}

// The holder's elements read through the view of its type.
inline std::string of(const dpe_vars& v) {
  // Two holder types share each view, except type 13; a type without a case, such as 9 or 10,
  // gives "(type)".
  switch (v.type) {
    case 1:
    case 2:
      return join(v.pBit, v.size);
    case 3:
    case 4:
      return join(v.pInt, v.size);
    case 5:
    case 6:
      return join(v.pUInt, v.size);
    case 7:
    case 8:
      return join(v.pFloat, v.size);
    case 11:
    case 12:
      return join(v.pTimeLLong, v.size);
    case 13:
      return join(v.pTimeDouble, v.size);
    case 14:
    case 15:
      return join(v.pChar, v.size);
    case 16:
    case 17:
      // Each text goes to element(const char*), so a null text prints as "(null)".
      return join(const_cast<const char* const*>(v.pText), v.size);
    default:
      return "(type)";
  }
}

}  // namespace ValueText

#endif
