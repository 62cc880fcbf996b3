/*
 * Implements kivDataEntry, a tag plus one typed Value: a scalar, a string, or an array whose
 * storage is either owned (rel set, freed by release) or borrowed from the caller. insert always
 * copies what it is given. put borrows it, except when the pointer lies inside storage the entry
 * owns, which owns detects so the value is not freed out from under itself. Every change builds
 * the new Value first and only then calls setValue, so a null check or failed allocation leaves
 * the old value in place. Reads check the exact type through expect and return either a view into
 * the entry or a new[] copy the caller owns.
 */
#include "kivDataEntry.h"

#include <cinttypes>
#include <cstring>
#include <limits>
#include <ostream>
#include <type_traits>

#include "kivException.h"

namespace {

using Type = kivDataEntry::ValueType;

const size_t MAX_MISMATCH_TEXT = 255;
// Eight spaces, the width of "value : ", so later array elements line up under the first one.
const char* const ELEMENT_INDENT = "        ";

// The codes alternate: a scalar type is followed by its array type.
bool isArray(Type t) {
  // The range checks keep TYPE_NULL and unknown codes out of both tests, so print sends those to
  // its null or undefined branch.
  return t >= kivDataEntry::TYPE_BOOLEAN_ARRAY && t <= kivDataEntry::TYPE_STRING_ARRAY && t % 2 == 0;
}
bool isScalar(Type t) {
  return t >= kivDataEntry::TYPE_BOOLEAN && t <= kivDataEntry::TYPE_STRING && t % 2 == 1;
}

// Calls f with a null pointer of the element type of an array type.
template <typename F>
void visitArray(Type t, F&& f) {
  // Scalar, null and unknown types match no case, so f never runs: copyArray then returns null and
  // elementSize returns 0.
  switch (t) {
    case kivDataEntry::TYPE_BOOLEAN_ARRAY:
      f(static_cast<bool*>(nullptr));
      break;
    case kivDataEntry::TYPE_BYTE_ARRAY:
      f(static_cast<signed char*>(nullptr));
      break;
    case kivDataEntry::TYPE_SHORT_ARRAY:
      f(static_cast<int16_t*>(nullptr));
      break;
    case kivDataEntry::TYPE_INT_ARRAY:
      f(static_cast<int32_t*>(nullptr));
      break;
    case kivDataEntry::TYPE_LONG_ARRAY:
      f(static_cast<longlong*>(nullptr));
      break;
    case kivDataEntry::TYPE_FLOAT_ARRAY:
      f(static_cast<float*>(nullptr));
      break;
    case kivDataEntry::TYPE_DOUBLE_ARRAY:
      f(static_cast<double*>(nullptr));
      break;
    case kivDataEntry::TYPE_STRING_ARRAY:
      f(static_cast<char**>(nullptr));
      break;
    default:
      break;
  }
}

// Calls f with the scalar or string value that v holds.
template <typename V, typename F>
void visitScalar(const V& v, F&& f) {
  switch (v.type) {
    case kivDataEntry::TYPE_BOOLEAN:
      f(v.b);
      break;
    case kivDataEntry::TYPE_BYTE:
      f(v.c);
      break;
    case kivDataEntry::TYPE_SHORT:
      f(v.s);
      break;
    case kivDataEntry::TYPE_INT:
      f(v.i);
      break;
    case kivDataEntry::TYPE_LONG:
      f(v.l);
      break;
    case kivDataEntry::TYPE_FLOAT:
      f(v.f);
      break;
    case kivDataEntry::TYPE_DOUBLE:
      f(v.d);
      break;
    case kivDataEntry::TYPE_STRING:
      // The string is passed as const char*, so it picks the text overloads of printValue and
      // streamValue.
      f(static_cast<const char*>(v.str));
      break;
    default:
      break;
  }
}

template <typename T>
using ElementOf = std::remove_pointer_t<T>;

char* copyString(const char* v) {
  // The + 1 copies the terminating NUL too; e.g. "ab" takes 3 bytes.
  const size_t n = std::strlen(v) + 1;
  char* copy = new char[n];
  std::memcpy(copy, v, n);
  return copy;
}

void freeStrings(char** v, kivCount s) {
  // delete[] on a null slot does nothing, so a table that is only partly filled can still be freed
  // here.
  for (uint32_t i = 0; i < s; ++i) delete[] v[i];
  delete[] v;
}

char** copyStrings(const char* const* v, kivCount s) {
  // The trailing () nulls every slot, which lets freeStrings run after a failure midway. With s =
  // 3 and the second copy throwing, only the first string and the table are deleted.
  char** copy = new char*[s]();
  try {
    for (uint32_t i = 0; i < s; ++i) copy[i] = copyString(v[i]);
  } catch (...) {
    freeStrings(copy, s);
    throw;
  }
  return copy;
}

void* copyArray(Type t, const void* v, kivCount s) {
  void* copy = nullptr;
  visitArray(t, [&](auto element) {
    using T = ElementOf<decltype(element)>;
    // Bytes are copied as they are. A string array must go through copyStrings instead, as copyOf
    // does, or its strings would be shared with the source.
    T* p = new T[s];
    std::memcpy(p, v, s * sizeof(T));
    copy = p;
  });
  return copy;
}

bool inside(const void* p, const void* begin, size_t bytes) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  const auto start = reinterpret_cast<uintptr_t>(begin);
  // The addresses are compared as unsigned integers, and the range is half-open. With begin at
  // 1000 and 8 bytes, 1007 is inside and 1008 is not, and any address below 1000 fails the first
  // test.
  return at >= start && at - start < bytes;
}

void printValue(FILE* fp, bool v) {
  std::fputs(v ? "true" : "false", fp);
}
void printValue(FILE* fp, signed char v) {
  std::fprintf(fp, "%d", v);
}
void printValue(FILE* fp, int16_t v) {
  std::fprintf(fp, "%hd", v);
}
void printValue(FILE* fp, int32_t v) {
  std::fprintf(fp, "%" PRId32, v);
}
void printValue(FILE* fp, longlong v) {
  std::fprintf(fp, "%" PRId64, v);
}
// There is no float overload: a float promotes to double and picks this one, printing up to 20
// significant digits.
void printValue(FILE* fp, double v) {
  std::fprintf(fp, "%.20g", v);
}
void printValue(FILE* fp, const char* v) {
  std::fputs(v, fp);
}

template <typename T>
void streamValue(std::ostream& os, T v) {
  os << v;
}
// This non-template overload wins over the template, so a signed char streams as a number: 65
// prints as 65, not as a character.
void streamValue(std::ostream& os, signed char v) {
  os << static_cast<int>(v);
}

}  // namespace

// A null tag becomes empty. A new entry holds TYPE_NULL and has nothing to release.
kivDataEntry::kivDataEntry(const char* tag) : tag_(tag != nullptr ? tag : ""), value(scalar(TYPE_NULL)) {}

// copyOf gives the copy its own storage even when the source only borrows, so the two never share
// a buffer.
kivDataEntry::kivDataEntry(const kivDataEntry& de) : tag_(de.tag_), value(copyOf(de.value)) {}

kivDataEntry::~kivDataEntry() {
  release(value);
}

kivDataEntry& kivDataEntry::operator=(const kivDataEntry& de) {
  if (this == &de) return *this;
  // Tag and value are copied before this entry changes, so if an allocation throws the entry keeps
  // its old tag and value; the swap and setValue do not throw.
  std::string tag(de.tag_);
  const Value copy = copyOf(de.value);
  tag_.swap(tag);
  setValue(copy);
  return *this;
}

const char* kivDataEntry::getTypeName(ValueType valueType) {
  static const char* const NAMES[] = {"null",    "Boolean", "Boolean[]", "Byte",   "Byte[]",  "Short",
                                      "Short[]", "Int",     "Int[]",     "Long",   "Long[]",  "Float",
                                      "Float[]", "Double",  "Double[]",  "String", "String[]"};
  // Codes outside the table give "undefined" instead of reading past NAMES.
  if (valueType < TYPE_NULL || valueType > TYPE_STRING_ARRAY) return "undefined";
  return NAMES[valueType];
}

uint32_t kivDataEntry::elementSize(ValueType t) {
  uint32_t bytes = 0;
  // A string array has no fixed element size, so it gives 0, as scalars and unknown codes do; owns
  // and operator== handle string arrays on their own.
  if (t != TYPE_STRING_ARRAY) {
    visitArray(t, [&](auto element) { bytes = sizeof(ElementOf<decltype(element)>); });
  }
  return bytes;
}

kivDataEntry::Value kivDataEntry::scalar(ValueType t) {
  Value v;
  v.l = 0;
  v.type = t;
  v.size = 0;
  // rel false means release frees nothing; it is set only where storage is allocated for this
  // value.
  v.rel = false;
  return v;
}

kivDataEntry::Value kivDataEntry::copyOf(const Value& v) {
  // Scalars copy as they are. Strings and non-empty arrays get new storage that the copy owns,
  // whatever the source's rel was. An empty array keeps size 0 and rel false.
  Value copy = v;
  copy.rel = false;
  if (v.type == TYPE_STRING) {
    copy.str = copyString(v.str);
    copy.rel = true;
  } else if (isArray(v.type) && v.size > 0) {
    copy.arr = v.type == TYPE_STRING_ARRAY ? copyStrings(v.strs, v.size) : copyArray(v.type, v.arr, v.size);
    copy.rel = true;
  }
  return copy;
}

void kivDataEntry::release(Value& v) noexcept {
  // Borrowed storage (rel false) stays with its caller; only owned storage is freed.
  if (v.rel) {
    if (v.type == TYPE_STRING) {
      delete[] v.str;
    } else if (v.type == TYPE_STRING_ARRAY) {
      freeStrings(v.strs, v.size);
    } else {
      visitArray(v.type, [&](auto element) { delete[] static_cast<decltype(element)>(v.arr); });
    }
  }
  // Clearing size and rel means a second release frees nothing. Type and pointer fields stay until
  // setValue overwrites them.
  v.size = 0;
  v.rel = false;
}

void kivDataEntry::setValue(const Value& v) noexcept {
  // Callers build v completely before this call, so nothing that can throw runs between freeing
  // the old value and storing the new one.
  release(value);
  value = v;
}

bool kivDataEntry::owns(const void* p) const {
  // Only owned storage is checked, since release never frees borrowed storage and a pointer into
  // it can stay borrowed.
  if (!value.rel) return false;
  if (value.type == TYPE_STRING) return inside(p, value.str, std::strlen(value.str) + 1);
  if (value.type == TYPE_STRING_ARRAY) {
    // For a string array, both the pointer table and each string count, because release frees all
    // of them.
    if (inside(p, value.strs, value.size * sizeof(char*))) return true;
    for (uint32_t i = 0; i < value.size; ++i) {
      if (inside(p, value.strs[i], std::strlen(value.strs[i]) + 1)) return true;
    }
    return false;
  }
  // Numeric arrays cover size times element size bytes; e.g. 4 Int elements span 16 bytes.
  return inside(p, value.arr, size_t{value.size} * elementSize(value.type));
}

void kivDataEntry::replace(ValueType t, const void* v, kivCount s, bool copy) {
  // Null is allowed only with size 0. A nonzero size with null throws kivBadParameter before
  // anything changes.
  if (s > 0 && v == nullptr) throwNullValue();
  Value n = scalar(t);
  // With s = 0 nothing is stored and v is ignored, so the entry becomes an empty array of type t.
  if (s > 0) {
    // A pointer into storage this entry owns is copied even by put, because setValue frees that
    // storage right after. E.g. put(getIntArray(s), s) on the same entry ends with a valid copy.
    n.rel = copy || owns(v);
    n.arr = n.rel ? copyArray(t, v, s) : const_cast<void*>(v);
    n.size = s;
  }
  setValue(n);
}

void kivDataEntry::storeString(const char* v, bool copy) {
  // Unlike arrays, a string never accepts null, not even an empty one.
  if (v == nullptr) throwNullValue();
  Value n = scalar(TYPE_STRING);
  n.rel = copy || owns(v);
  n.str = n.rel ? copyString(v) : const_cast<char*>(v);
  setValue(n);
}

void kivDataEntry::storeStringArray(const char** v, kivCount s, bool copy) {
  if (s > 0 && v == nullptr) throwNullValue();
  // Every element is checked for null and for overlap before the value changes, so a throw midway
  // leaves the old value intact.
  bool own = owns(v);
  for (uint32_t i = 0; i < s; ++i) {
    if (v[i] == nullptr) throwNullValue();
    own = own || owns(v[i]);
  }
  Value n = scalar(TYPE_STRING_ARRAY);
  if (s > 0) {
    // Borrowing keeps the caller's table and its strings; both must outlive the entry's value.
    n.rel = copy || own;
    n.strs = n.rel ? copyStrings(v, s) : const_cast<char**>(v);
    n.size = s;
  }
  setValue(n);
}

void kivDataEntry::insert(bool v) {
  // Setting a scalar releases whatever string or array the entry owned before.
  Value n = scalar(TYPE_BOOLEAN);
  n.b = v;
  setValue(n);
}

void kivDataEntry::insert(signed char v) {
  Value n = scalar(TYPE_BYTE);
  n.c = v;
  setValue(n);
}

void kivDataEntry::insert(int16_t v) {
  Value n = scalar(TYPE_SHORT);
  n.s = v;
  setValue(n);
}

void kivDataEntry::insert(int32_t v) {
  Value n = scalar(TYPE_INT);
  n.i = v;
  setValue(n);
}

void kivDataEntry::insert(longlong v) {
  Value n = scalar(TYPE_LONG);
  n.l = v;
  setValue(n);
}

void kivDataEntry::insert(float v) {
  Value n = scalar(TYPE_FLOAT);
  n.f = v;
  setValue(n);
}

void kivDataEntry::insert(double v) {
  Value n = scalar(TYPE_DOUBLE);
  n.d = v;
  setValue(n);
}

void kivDataEntry::insert(const char* v) {
  // insert always copies, so the caller may free or reuse v as soon as this returns.
  storeString(v, true);
}
void kivDataEntry::insert(const bool* v, kivCount s) {
  replace(TYPE_BOOLEAN_ARRAY, v, s, true);
}
void kivDataEntry::insert(const signed char* v, kivCount s) {
  replace(TYPE_BYTE_ARRAY, v, s, true);
}
void kivDataEntry::insert(const int16_t* v, kivCount s) {
  replace(TYPE_SHORT_ARRAY, v, s, true);
}
void kivDataEntry::insert(const int32_t* v, kivCount s) {
  replace(TYPE_INT_ARRAY, v, s, true);
}
void kivDataEntry::insert(const longlong* v, kivCount s) {
  replace(TYPE_LONG_ARRAY, v, s, true);
}
void kivDataEntry::insert(const float* v, kivCount s) {
  replace(TYPE_FLOAT_ARRAY, v, s, true);
}
void kivDataEntry::insert(const double* v, kivCount s) {
  replace(TYPE_DOUBLE_ARRAY, v, s, true);
}
void kivDataEntry::insert(const char** v, kivCount s) {
  storeStringArray(v, s, true);
}

void kivDataEntry::put(const char* v) {
  // put stores the caller's pointer unless it lies inside this entry's owned storage; the caller
  // must keep it alive as long as the entry holds it.
  storeString(v, false);
}
void kivDataEntry::put(const bool* v, kivCount s) {
  replace(TYPE_BOOLEAN_ARRAY, v, s, false);
}
void kivDataEntry::put(const signed char* v, kivCount s) {
  replace(TYPE_BYTE_ARRAY, v, s, false);
}
void kivDataEntry::put(const int16_t* v, kivCount s) {
  replace(TYPE_SHORT_ARRAY, v, s, false);
}
void kivDataEntry::put(const int32_t* v, kivCount s) {
  replace(TYPE_INT_ARRAY, v, s, false);
}
void kivDataEntry::put(const longlong* v, kivCount s) {
  replace(TYPE_LONG_ARRAY, v, s, false);
}
void kivDataEntry::put(const float* v, kivCount s) {
  replace(TYPE_FLOAT_ARRAY, v, s, false);
}
void kivDataEntry::put(const double* v, kivCount s) {
  replace(TYPE_DOUBLE_ARRAY, v, s, false);
}
void kivDataEntry::put(const char** v, kivCount s) {
  storeStringArray(v, s, false);
}

void kivDataEntry::expect(ValueType t) const {
  // There is no widening: an Int entry read as Long throws.
  if (value.type != t) throwTypeMismatch(t);
}

void kivDataEntry::throwTypeMismatch(ValueType expected) const {
  // E.g. tag x holding an Int read as Double gives "[x] can't extract Int to Double".
  std::string text =
      "[" + tag_ + "] can't extract " + getTypeName(value.type) + " to " + getTypeName(expected);
  // The text has always been limited to 255 characters.
  if (text.size() > MAX_MISMATCH_TEXT) text.resize(MAX_MISMATCH_TEXT);
  throw kivTypeMismatch(text.c_str());
}

void kivDataEntry::throwNullValue() const {
  // The store paths call this before any change, so the entry keeps its old value.
  throw kivBadParameter(("Null value for tag: '" + tag_ + "'").c_str());
}

bool kivDataEntry::extractBoolean() const {
  expect(TYPE_BOOLEAN);
  return value.b;
}

signed char kivDataEntry::extractByte() const {
  expect(TYPE_BYTE);
  return value.c;
}

int16_t kivDataEntry::extractShort() const {
  expect(TYPE_SHORT);
  return value.s;
}

int32_t kivDataEntry::extractInt() const {
  expect(TYPE_INT);
  return value.i;
}

longlong kivDataEntry::extractLong() const {
  expect(TYPE_LONG);
  return value.l;
}

float kivDataEntry::extractFloat() const {
  expect(TYPE_FLOAT);
  return value.f;
}

double kivDataEntry::extractDouble() const {
  expect(TYPE_DOUBLE);
  return value.d;
}

char* kivDataEntry::extractString() const {
  // getString checks the type first. The copy comes from new[] and belongs to the caller.
  return copyString(getString());
}

const char* kivDataEntry::getString() const {
  expect(TYPE_STRING);
  return value.str;
}

char** kivDataEntry::extractStringArray(kivCount& s) const {
  const char** view = getStringArray(s);
  // An empty array gives null with s set to 0. Otherwise the table and every string are new copies
  // for the caller to free.
  return view != nullptr ? copyStrings(view, s) : nullptr;
}

const char** kivDataEntry::getStringArray(kivCount& s) const {
  expect(TYPE_STRING_ARRAY);
  s = value.size;
  // The view points into the entry's storage, or into the caller's storage after put, and lasts
  // until the value changes.
  return value.size > 0 ? const_cast<const char**>(value.strs) : nullptr;
}

template <typename T>
T* kivDataEntry::extractArray(ValueType t, kivCount& s, bool copy) const {
  expect(t);
  // s is set before the empty check, so callers always see the size, 0 included.
  s = value.size;
  if (value.size == 0) return nullptr;
  // copy is true for the extract forms, which get a new[] buffer, and false for the get forms,
  // which get a direct view.
  return static_cast<T*>(copy ? copyArray(t, value.arr, value.size) : value.arr);
}

bool* kivDataEntry::extractBooleanArray(kivCount& s) const {
  return extractArray<bool>(TYPE_BOOLEAN_ARRAY, s, true);
}
signed char* kivDataEntry::extractByteArray(kivCount& s) const {
  return extractArray<signed char>(TYPE_BYTE_ARRAY, s, true);
}
int16_t* kivDataEntry::extractShortArray(kivCount& s) const {
  return extractArray<int16_t>(TYPE_SHORT_ARRAY, s, true);
}
int32_t* kivDataEntry::extractIntArray(kivCount& s) const {
  return extractArray<int32_t>(TYPE_INT_ARRAY, s, true);
}
longlong* kivDataEntry::extractLongArray(kivCount& s) const {
  return extractArray<longlong>(TYPE_LONG_ARRAY, s, true);
}
float* kivDataEntry::extractFloatArray(kivCount& s) const {
  return extractArray<float>(TYPE_FLOAT_ARRAY, s, true);
}
double* kivDataEntry::extractDoubleArray(kivCount& s) const {
  return extractArray<double>(TYPE_DOUBLE_ARRAY, s, true);
}

const bool* kivDataEntry::getBooleanArray(kivCount& s) const {
  return extractArray<bool>(TYPE_BOOLEAN_ARRAY, s, false);
}
const signed char* kivDataEntry::getByteArray(kivCount& s) const {
  return extractArray<signed char>(TYPE_BYTE_ARRAY, s, false);
}
const int16_t* kivDataEntry::getShortArray(kivCount& s) const {
  return extractArray<int16_t>(TYPE_SHORT_ARRAY, s, false);
}
const int32_t* kivDataEntry::getIntArray(kivCount& s) const {
  return extractArray<int32_t>(TYPE_INT_ARRAY, s, false);
}
const longlong* kivDataEntry::getLongArray(kivCount& s) const {
  return extractArray<longlong>(TYPE_LONG_ARRAY, s, false);
}
const float* kivDataEntry::getFloatArray(kivCount& s) const {
  return extractArray<float>(TYPE_FLOAT_ARRAY, s, false);
}
const double* kivDataEntry::getDoubleArray(kivCount& s) const {
  return extractArray<double>(TYPE_DOUBLE_ARRAY, s, false);
}

bool kivDataEntry::operator==(const kivDataEntry& de) const {
  // Type, size and tag must all match first, so entries with equal values but different tags are
  // unequal.
  if (value.type != de.value.type || value.size != de.value.size || tag_ != de.tag_) return false;
  const Value& a = value;
  const Value& b = de.value;
  switch (a.type) {
    case TYPE_NULL:
      return true;
    case TYPE_BOOLEAN:
      return a.b == b.b;
    case TYPE_BYTE:
      return a.c == b.c;
    case TYPE_SHORT:
      return a.s == b.s;
    case TYPE_INT:
      return a.i == b.i;
    case TYPE_LONG:
      return a.l == b.l;
    case TYPE_FLOAT:
      // Scalar floats compare by value: NaN never equals itself, and 0.0 equals -0.0.
      return a.f == b.f;
    case TYPE_DOUBLE:
      return a.d == b.d;
    case TYPE_STRING:
      return std::strcmp(a.str, b.str) == 0;
    case TYPE_STRING_ARRAY:
      for (uint32_t i = 0; i < a.size; ++i) {
        if (std::strcmp(a.strs[i], b.strs[i]) != 0) return false;
      }
      return true;
    default:
      // Numeric arrays compare as bytes, unlike the scalar cases: a NaN equals the same NaN bits,
      // while 0.0 and -0.0 differ.
      return a.size == 0 || std::memcmp(a.arr, b.arr, size_t{a.size} * elementSize(a.type)) == 0;
  }
}

void kivDataEntry::print(FILE* fp, kivCount maxElements) const {
  std::fprintf(fp, "tag   : %s\ntype  : ", tag_.c_str());
  if (value.type == TYPE_NULL) {
    std::fputs("null\nvalue : none\n", fp);
  } else if (isScalar(value.type)) {
    std::fprintf(fp, "%s\nvalue : ", getTypeName(value.type));
    visitScalar(value, [fp](auto v) { printValue(fp, v); });
    std::fputs("\n", fp);
  } else if (isArray(value.type)) {
    // The element name is the array code minus one; e.g. an Int[] of 3 prints Int[3].
    std::fprintf(fp, "%s[%" PRIu32 "]\n", getTypeName(static_cast<ValueType>(value.type - 1)), value.size);
    // An empty array prints this line, and the loop below then runs zero times.
    if (value.size == 0) std::fputs("value : none\n", fp);
    visitArray(value.type, [&](auto element) {
      const auto* elements = static_cast<decltype(element)>(value.arr);
      for (uint32_t i = 0; i < value.size; ++i) {
        // The first element always prints. With 5 elements and a limit of 2, elements 0 and 1
        // print, then the dots, then the loop stops at 2. A limit of 0 prints element 0 alone.
        if (i > 0 && i >= maxElements) {
          // Dots only when the limit, not the first element alone, cut the list.
          if (i == maxElements) std::fprintf(fp, "%s...\n", ELEMENT_INDENT);
          break;
        }
        std::fputs(i == 0 ? "value : " : ELEMENT_INDENT, fp);
        printValue(fp, elements[i]);
        std::fputs("\n", fp);
      }
    });
  } else {
    // An unknown code is printed as a number after the word undefined.
    std::fprintf(fp, "undefined (%d)\nvalue : can't extract\n", static_cast<int>(value.type));
  }
}

void kivDataEntry::print(kivCount maxElements) const {
  print(stdout, maxElements);
}

void kivDataEntry::print() const {
  print(stdout, std::numeric_limits<kivCount>::max());
}

void kivDataEntry::asciiDump(kivCount maxElements) const {
  print(stdout, maxElements);
}

// Same layout as print, but with no element limit, the stream's own float precision instead of 20
// digits, and no code number for an unknown type.
std::ostream& operator<<(std::ostream& os, const kivDataEntry& de) {
  using E = kivDataEntry;
  const E::Value& value = de.value;
  os << "tag   : " << de.tag_ << std::endl << "type  : ";
  if (value.type == E::TYPE_NULL) {
    os << "null\nvalue : none\n";
  } else if (isScalar(value.type)) {
    os << E::getTypeName(value.type) << "\nvalue : ";
    visitScalar(value, [&os](auto v) { streamValue(os, v); });
    os << std::endl;
  } else if (isArray(value.type)) {
    os << E::getTypeName(static_cast<E::ValueType>(value.type - 1)) << "[" << value.size << "]" << std::endl;
    if (value.size == 0) os << "value : none" << std::endl;
    visitArray(value.type, [&](auto element) {
      const auto* elements = static_cast<decltype(element)>(value.arr);
      for (uint32_t i = 0; i < value.size; ++i) {
        os << (i == 0 ? "value : " : ELEMENT_INDENT);
        streamValue(os, elements[i]);
        os << std::endl;
      }
    });
  } else {
    os << "undefined\nvalue : can't extract" << std::endl;
  }
  return os;
}
