#ifndef ZAVO_KIV_KIVDATAENTRY_H
#define ZAVO_KIV_KIVDATAENTRY_H

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>

class kivData;

// The kiv interfaces' own spellings of their widths, the same on every build: Long values are
// 64 bits, element counts 32 bits (Int values are int32_t).
typedef int64_t longlong;
typedef uint32_t kivCount;

// One tagged value of a kivData. insert stores a copy the entry owns, put
// borrows the caller's string or array (the caller keeps it alive and
// unchanged while the entry holds it). extract returns a scalar by value or a
// new copy the caller frees with delete[]; get returns a view that stays
// valid while the entry keeps its value. A value is read back only as the
// type it was stored as; any other read throws kivTypeMismatch.
//
// Null strings, and null arrays with a non-zero count, are refused with
// kivBadParameter.
class kivDataEntry {
 public:
  enum ValueType : int32_t {
    TYPE_NULL = 0,
    TYPE_BOOLEAN = 1,
    TYPE_BOOLEAN_ARRAY = 2,
    TYPE_BYTE = 3,
    TYPE_BYTE_ARRAY = 4,
    TYPE_SHORT = 5,
    TYPE_SHORT_ARRAY = 6,
    TYPE_INT = 7,
    TYPE_INT_ARRAY = 8,
    TYPE_LONG = 9,
    TYPE_LONG_ARRAY = 10,
    TYPE_FLOAT = 11,
    TYPE_FLOAT_ARRAY = 12,
    TYPE_DOUBLE = 13,
    TYPE_DOUBLE_ARRAY = 14,
    TYPE_STRING = 15,
    TYPE_STRING_ARRAY = 16
  };

  kivDataEntry& operator=(const kivDataEntry& de);

  const char* tag() const { return tag_.c_str(); }
  ValueType getValueType() const { return value.type; }
  // "undefined" for a code outside the enumeration.
  static const char* getTypeName(ValueType valueType);

  bool operator==(const kivDataEntry& de) const;
  bool operator!=(const kivDataEntry& de) const { return !(*this == de); }

  // At most maxElements elements of an array are written (the first always).
  void print(FILE* fp, kivCount maxElements) const;
  void print(kivCount maxElements) const;
  void print() const;
  void asciiDump(kivCount maxElements) const;

  void insert(bool v);
  void insert(signed char v);
  void insert(int16_t v);
  void insert(int32_t v);
  void insert(longlong v);
  void insert(float v);
  void insert(double v);
  void insert(const char* v);
  void insert(const bool* v, kivCount s);
  void insert(const signed char* v, kivCount s);
  void insert(const int16_t* v, kivCount s);
  void insert(const int32_t* v, kivCount s);
  void insert(const longlong* v, kivCount s);
  void insert(const float* v, kivCount s);
  void insert(const double* v, kivCount s);
  void insert(const char** v, kivCount s);

  // Memory that lies inside the entry's own value is copied instead, since
  // storing releases that value.
  void put(const char* v);
  void put(const bool* v, kivCount s);
  void put(const signed char* v, kivCount s);
  void put(const int16_t* v, kivCount s);
  void put(const int32_t* v, kivCount s);
  void put(const longlong* v, kivCount s);
  void put(const float* v, kivCount s);
  void put(const double* v, kivCount s);
  void put(const char** v, kivCount s);

  bool extractBoolean() const;
  signed char extractByte() const;
  int16_t extractShort() const;
  int32_t extractInt() const;
  longlong extractLong() const;
  float extractFloat() const;
  double extractDouble() const;
  char* extractString() const;

  bool* extractBooleanArray(kivCount& s) const;
  signed char* extractByteArray(kivCount& s) const;
  int16_t* extractShortArray(kivCount& s) const;
  int32_t* extractIntArray(kivCount& s) const;
  longlong* extractLongArray(kivCount& s) const;
  float* extractFloatArray(kivCount& s) const;
  double* extractDoubleArray(kivCount& s) const;
  char** extractStringArray(kivCount& s) const;

  const char* getString() const;
  const bool* getBooleanArray(kivCount& s) const;
  const signed char* getByteArray(kivCount& s) const;
  const int16_t* getShortArray(kivCount& s) const;
  const int32_t* getIntArray(kivCount& s) const;
  const longlong* getLongArray(kivCount& s) const;
  const float* getFloatArray(kivCount& s) const;
  const double* getDoubleArray(kivCount& s) const;
  const char** getStringArray(kivCount& s) const;

 private:
  friend class kivData;
  friend std::ostream& operator<<(std::ostream& os, const kivDataEntry& de);

  // A complete value with its ownership, built before it replaces the old one.
  struct Value {
    union {
      bool b;
      signed char c;
      int16_t s;
      int32_t i;
      longlong l;
      float f;
      double d;
      char* str;
      void* arr;
      char** strs;
    };
    ValueType type;
    kivCount size;
    bool rel;
  };

  explicit kivDataEntry(const char* tag);
  kivDataEntry(const kivDataEntry& de);
  ~kivDataEntry();

  static uint32_t elementSize(ValueType t);
  static Value copyOf(const Value& v);
  static void release(Value& v) noexcept;
  // Releases the held value, then holds v.
  void setValue(const Value& v) noexcept;
  bool owns(const void* p) const;

  static Value scalar(ValueType t);
  // Every numeric array store: a copy of s elements, or v itself.
  void replace(ValueType t, const void* v, kivCount s, bool copy);
  void storeString(const char* v, bool copy);
  void storeStringArray(const char** v, kivCount s, bool copy);
  template <typename T>
  T* extractArray(ValueType t, kivCount& s, bool copy) const;
  void expect(ValueType t) const;
  [[noreturn]] void throwTypeMismatch(ValueType expected) const;
  [[noreturn]] void throwNullValue() const;

  std::string tag_;
  Value value;
};

// The stream form: the stream's own flags and precision, every element.
std::ostream& operator<<(std::ostream& os, const kivDataEntry& de);

#endif
