#ifndef COMMON_QEL2DPE_H
#define COMMON_QEL2DPE_H

#include <cstdint>

#include "CharString.hxx"
#include "DpeVars.h"
#include "KivVars.h"
#include "ManCommon.h"
#include "ManVector.h"
#include "Variable.hxx"
#include "kivData.h"
#include "kivDataEntry.h"

// A value that does not parse or does not fit its type. No text.
class qelDataEx : public ManException {};

// A type without the requested operation. No text.
class qelFuncEx : public ManException {};

// Operations on middleware value holders. Each one dispatches on the holder's
// type; a type without the operation throws qelFuncEx. Number texts are read
// and written in the C locale whatever the process locale is.
class qel {
 public:
  qel() = default;
  virtual ~qel() = default;

  // "longlong" 1001, "long" 1002, "short" 1003, "double" 1004, "float" 1005,
  // "boolean" 1006, "byte" 1008, "string" 1007 (whole, case-sensitive); else -1.
  static int kivTransf(const CharString& name);

  // Appends the elements to out, joined with ", ".
  static void dump(CharString& out, const KIV_VARS* v);
  // Inserts the elements under tag: exactly one as a scalar, any other count
  // as an array. A null string is inserted as "".
  static void set(const char* tag, kivData* data, const KIV_VARS* v);
  // Fills an empty, unlocked holder whose type the caller has set to the
  // entry's value type (0 ... 16); afterwards the type is the middleware code.
  // A value that does not read as that type: qelDataEx, the holder empty.
  static void get(KIV_VARS* v, const kivDataEntry* e);

  // Parses tokens first ... last into a new array of v (the caller sets
  // size); returns the number of tokens in the list. On qelDataEx v is released.
  static int init(KIV_VARS* v, const pvector<char*>& tokens, int first);
  // Parses one text into element pos of v (nothing when pos is outside v);
  // returns 1. On an exception v is unchanged.
  static int init(KIV_VARS* v, const char* text, int pos);

  // Deep copy; copying a holder onto itself keeps its value.
  static void copy(KIV_VARS& dst, const KIV_VARS& src);
  // Element j of src into element i of dst (j < 0: j = i); nothing unless
  // both holders are of one type and both positions exist.
  static void copy(KIV_VARS& dst, const KIV_VARS& src, int i, int j);
  // Same type, same size, same elements (bytes, or strings by content).
  static bool eq(KIV_VARS& a, KIV_VARS& b);
  static bool eq(KIV_VARS& a, int i, KIV_VARS& b, int j);

  // "0x" and at least one more character.
  static bool isHexi(const char* s);
  // A backslash and at least one more character.
  static bool isNumber(const char* s);
};

// Converters between datapoint holders and middleware data. A set converter
// inserts a datapoint holder's value under a tag; a get converter fills an
// empty datapoint holder (type set by the caller) from one entry and returns
// false, leaving the holder as it was, for an entry of another value type.
class qel2dpe {
 public:
  qel2dpe() = default;
  virtual ~qel2dpe() = default;

  static void set_bit2llong(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_bit2long(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_bit2short(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_bit2double(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_bit2float(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_bit2bool(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_int2llong(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_int2long(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_int2short(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_int2double(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_int2float(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_uint2llong(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_uint2long(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_uint2short(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_uint2double(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_uint2float(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_float2llong(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_float2long(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_float2short(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_float2double(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_float2float(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_timellong(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_timellongnano(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_timedouble(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_char2byte(const char* tag, kivData* data, const DPE_VARS* v);
  static void set_text2string(const char* tag, kivData* data, const DPE_VARS* v);

  static bool get_llong2bit(DPE_VARS* v, const kivDataEntry* e);
  static bool get_long2bit(DPE_VARS* v, const kivDataEntry* e);
  static bool get_short2bit(DPE_VARS* v, const kivDataEntry* e);
  static bool get_double2bit(DPE_VARS* v, const kivDataEntry* e);
  static bool get_float2bit(DPE_VARS* v, const kivDataEntry* e);
  static bool get_bool2bit(DPE_VARS* v, const kivDataEntry* e);
  static bool get_llong2int(DPE_VARS* v, const kivDataEntry* e);
  static bool get_long2int(DPE_VARS* v, const kivDataEntry* e);
  static bool get_short2int(DPE_VARS* v, const kivDataEntry* e);
  static bool get_double2int(DPE_VARS* v, const kivDataEntry* e);
  static bool get_float2int(DPE_VARS* v, const kivDataEntry* e);
  static bool get_llong2uint(DPE_VARS* v, const kivDataEntry* e);
  static bool get_long2uint(DPE_VARS* v, const kivDataEntry* e);
  static bool get_short2uint(DPE_VARS* v, const kivDataEntry* e);
  static bool get_double2uint(DPE_VARS* v, const kivDataEntry* e);
  static bool get_float2uint(DPE_VARS* v, const kivDataEntry* e);
  static bool get_llong2float(DPE_VARS* v, const kivDataEntry* e);
  static bool get_long2float(DPE_VARS* v, const kivDataEntry* e);
  static bool get_short2float(DPE_VARS* v, const kivDataEntry* e);
  static bool get_double2float(DPE_VARS* v, const kivDataEntry* e);
  static bool get_float2float(DPE_VARS* v, const kivDataEntry* e);
  static bool get_llongtime(DPE_VARS* v, const kivDataEntry* e);
  static bool get_llongtimenano(DPE_VARS* v, const kivDataEntry* e);
  static bool get_doubletime(DPE_VARS* v, const kivDataEntry* e);
  static bool get_byte2char(DPE_VARS* v, const kivDataEntry* e);
  static bool get_string2text(DPE_VARS* v, const kivDataEntry* e);
};

typedef void (*SET_QELDPE)(const char* tag, kivData* data, const DPE_VARS* v);
typedef bool (*GET_QELDPE)(DPE_VARS* v, const kivDataEntry* e);

// Indexed by [datapoint type - 1][middleware type - 1001]; a null cell is a
// pair without conversion.
extern const SET_QELDPE set_qeldpe[17][8];
extern const GET_QELDPE get_qeldpe[17][8];

// Platform values into new middleware holders.
class var2dpe {
 public:
  // How a time value is given to the middleware; the two float forms are not supported.
  enum TS_FORMAT { TS_DEFAULT = 0, TS_LONGLONGNANO = 1, TS_DOUBLEMILLI = 2, TS_DOUBLENANO = 3 };

  var2dpe() = default;
  virtual ~var2dpe() = default;

  // A new holder the caller deletes, or null for an unsupported type or time format.
  static KIV_VARS* set(const Variable& var, TS_FORMAT ts);

  // Each fills the holder's elements from a plain value or from the elements
  // of a dynamic list; false when it cannot.
  static bool set_timeany(KIV_VARS* v, TS_FORMAT ts, const Variable& var);
  static bool set_bool(KIV_VARS* v, TS_FORMAT ts, const Variable& var);
  static bool set_int(KIV_VARS* v, TS_FORMAT ts, const Variable& var);
  static bool set_double(KIV_VARS* v, TS_FORMAT ts, const Variable& var);
  static bool set_string(KIV_VARS* v, TS_FORMAT ts, const Variable& var);
  static bool set_byte(KIV_VARS* v, TS_FORMAT ts, const Variable& var);
  // Not used by any platform type: always false.
  static bool set_long(KIV_VARS* v, TS_FORMAT ts, const Variable& var);
  static bool set_short(KIV_VARS* v, TS_FORMAT ts, const Variable& var);
  static bool set_float(KIV_VARS* v, TS_FORMAT ts, const Variable& var);
};

// One row of var_set: the setter of a platform type and its middleware type.
struct var_set_row {
  bool (*f)(KIV_VARS* v, var2dpe::TS_FORMAT ts, const Variable& var);
  int32_t type;
};
// Indexed by (platform type - 0x10000) >> 16; rows without setter are empty.
extern const var_set_row var_set[49];

#endif
