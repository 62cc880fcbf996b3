// Middleware data into datapoint values: the get converters and their table.
#include <utility>

#include "HolderElements.h"
#include "KivValueAccess.h"
#include "Qel2Dpe.h"
#include "QelNumeric.h"

namespace {

// Fills the holder from the entry's scalar (or, unless scalarOnly, array) of
// From, each element converted; the holder keeps its type and is changed only
// on success. A holder whose type has other elements is refused, since its
// release would free the array as what it is not.
template <class From, class Convert>
bool fill(DPE_VARS* v, const kivDataEntry* e, Convert convert, bool scalarOnly = false) {
  using To = decltype(convert(std::declval<From>()));
  // The element kind of the holder's type must match the type the converter returns. On a mismatch
  // this returns false before anything is read, leaving the holder untouched.
  if (dpeElement(v->type) != holderElementOf<To>()) return false;
  // Whether the entry counts as this source type is decided by readElements, whose result is
  // returned. The time converters pass scalarOnly as true.
  return readElements<From>(*e, scalarOnly, convert, v->pVoid, v->size);
}

// Every numeric source is widened to double, so nonZero makes one test for all of them.
struct ToBit {
  template <class From>
  bool operator()(From value) const {
    return nonZero(static_cast<double>(value));
  }
};

// Rounds in 64 bits, then keeps the low 32 bits modularly: a result of -1 becomes 4294967295.
uint32_t roundToUInt32(double value) {
  return static_cast<uint32_t>(roundToLongLong(value));
}

// Integer division truncates toward zero: 1999999 ns gives 1 ms, and -1500000 ns gives -1 ms.
longlong nanoToMilli(longlong nanoSeconds) {
  return nanoSeconds / 1000000;
}

}  // namespace

bool qel2dpe::get_llong2bit(DPE_VARS* v, const kivDataEntry* e) {
  // Each bit converter differs only in the source type it reads from the entry.
  return fill<longlong>(v, e, ToBit());
}
bool qel2dpe::get_long2bit(DPE_VARS* v, const kivDataEntry* e) {
  return fill<int32_t>(v, e, ToBit());
}
bool qel2dpe::get_short2bit(DPE_VARS* v, const kivDataEntry* e) {
  return fill<int16_t>(v, e, ToBit());
}
bool qel2dpe::get_double2bit(DPE_VARS* v, const kivDataEntry* e) {
  return fill<double>(v, e, ToBit());
}
bool qel2dpe::get_float2bit(DPE_VARS* v, const kivDataEntry* e) {
  return fill<float>(v, e, ToBit());
}
bool qel2dpe::get_bool2bit(DPE_VARS* v, const kivDataEntry* e) {
  // A bool source is taken as it is rather than tested for nonzero.
  return fill<bool>(v, e, CastTo<bool>());
}

bool qel2dpe::get_llong2int(DPE_VARS* v, const kivDataEntry* e) {
  // Integer sources go through CastTo, while double and float sources below are rounded by
  // roundToInt32 instead.
  return fill<longlong>(v, e, CastTo<int32_t>());
}
bool qel2dpe::get_long2int(DPE_VARS* v, const kivDataEntry* e) {
  return fill<int32_t>(v, e, CastTo<int32_t>());
}
bool qel2dpe::get_short2int(DPE_VARS* v, const kivDataEntry* e) {
  return fill<int16_t>(v, e, CastTo<int32_t>());
}
bool qel2dpe::get_double2int(DPE_VARS* v, const kivDataEntry* e) {
  // Rounded rather than truncated.
  return fill<double>(v, e, roundToInt32);
}
bool qel2dpe::get_float2int(DPE_VARS* v, const kivDataEntry* e) {
  return fill<float>(v, e, roundToInt32);
}

bool qel2dpe::get_llong2uint(DPE_VARS* v, const kivDataEntry* e) {
  // Integer sources into unsigned elements use CastTo; short is handled separately below.
  return fill<longlong>(v, e, CastTo<uint32_t>());
}
bool qel2dpe::get_long2uint(DPE_VARS* v, const kivDataEntry* e) {
  return fill<int32_t>(v, e, CastTo<uint32_t>());
}
bool qel2dpe::get_short2uint(DPE_VARS* v, const kivDataEntry* e) {
  // Sign-extended first: -1 gives 4294967295.
  return fill<int16_t>(v, e, [](int16_t value) { return static_cast<uint32_t>(int32_t{value}); });
}
bool qel2dpe::get_double2uint(DPE_VARS* v, const kivDataEntry* e) {
  // Floating sources are rounded through roundToUInt32, including its modular wrap.
  return fill<double>(v, e, roundToUInt32);
}
bool qel2dpe::get_float2uint(DPE_VARS* v, const kivDataEntry* e) {
  return fill<float>(v, e, roundToUInt32);
}

bool qel2dpe::get_llong2float(DPE_VARS* v, const kivDataEntry* e) {
  // Every floating datapoint target is filled with double elements, so float entries are widened
  // too.
  return fill<longlong>(v, e, CastTo<double>());
}
bool qel2dpe::get_long2float(DPE_VARS* v, const kivDataEntry* e) {
  return fill<int32_t>(v, e, CastTo<double>());
}
bool qel2dpe::get_short2float(DPE_VARS* v, const kivDataEntry* e) {
  return fill<int16_t>(v, e, CastTo<double>());
}
bool qel2dpe::get_double2float(DPE_VARS* v, const kivDataEntry* e) {
  return fill<double>(v, e, CastTo<double>());
}
bool qel2dpe::get_float2float(DPE_VARS* v, const kivDataEntry* e) {
  return fill<float>(v, e, CastTo<double>());
}

bool qel2dpe::get_llongtime(DPE_VARS* v, const kivDataEntry* e) {
  // The time converters read only the entry's scalar.
  return fill<longlong>(v, e, CastTo<longlong>(), true);
}
bool qel2dpe::get_llongtimenano(DPE_VARS* v, const kivDataEntry* e) {
  // The nanosecond entry is stored in milliseconds.
  return fill<longlong>(v, e, nanoToMilli, true);
}
bool qel2dpe::get_doubletime(DPE_VARS* v, const kivDataEntry* e) {
  // A double time is stored unchanged.
  return fill<double>(v, e, CastTo<double>(), true);
}

bool qel2dpe::get_byte2char(DPE_VARS* v, const kivDataEntry* e) {
  // Byte entries are read as signed char and stored as char.
  return fill<signed char>(v, e, CastTo<char>());
}
bool qel2dpe::get_string2text(DPE_VARS* v, const kivDataEntry* e) {
  // The holder receives its own copy of each text from common::strdup, not pointers into the
  // entry.
  return fill<const char*>(v, e, [](const char* text) { return common::strdup(text); });
}

namespace {
using q = qel2dpe;
}  // namespace

// Rows: datapoint type - 1; columns: middleware type - 1001. A type and its
// dynamic list share their row's converters.
const GET_QELDPE get_qeldpe[17][8] = {
    {q::get_llong2bit, q::get_long2bit, q::get_short2bit, q::get_double2bit, q::get_float2bit,
     q::get_bool2bit},
    {q::get_llong2bit, q::get_long2bit, q::get_short2bit, q::get_double2bit, q::get_float2bit,
     q::get_bool2bit},
    {q::get_llong2int, q::get_long2int, q::get_short2int, q::get_double2int, q::get_float2int},
    {q::get_llong2int, q::get_long2int, q::get_short2int, q::get_double2int, q::get_float2int},
    {q::get_llong2uint, q::get_long2uint, q::get_short2uint, q::get_double2uint, q::get_float2uint},
    {q::get_llong2uint, q::get_long2uint, q::get_short2uint, q::get_double2uint, q::get_float2uint},
    {q::get_llong2float, q::get_long2float, q::get_short2float, q::get_double2float, q::get_float2float},
    {q::get_llong2float, q::get_long2float, q::get_short2float, q::get_double2float, q::get_float2float},
    {},
    {},
    {q::get_llongtime},
    {q::get_llongtimenano},
    {nullptr, nullptr, nullptr, q::get_doubletime},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, q::get_byte2char},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, q::get_byte2char},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, q::get_string2text},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, q::get_string2text},
};
