// Datapoint values into middleware data: the set converters and their table.
#include "HolderElements.h"
#include "KivValueAccess.h"
#include "Qel2Dpe.h"
#include "QelNumeric.h"

namespace {

// The element count that heldCount gives for the holder's pointer and size. Every converter passes
// it along with the element pointer.
int32_t countOf(const DPE_VARS* v) {
  return heldCount(v->pVoid, v->size);
}

// Bits read as the bytes they are, so that any non-zero byte counts.
const unsigned char* bitsOf(const DPE_VARS* v) {
  // Integer and floating targets take the byte's own value through CastTo, so a byte of 2 becomes
  // 2 and not 1; only the bool column folds it to true.
  return reinterpret_cast<const unsigned char*>(v->pBit);
}

// Rounds to 32 bits first and then keeps the low 16 bits. For example, 70000.4 rounds to 70000,
// which narrows to 4464 (70000 - 65536). NaN and out-of-range values give the lowest int32, whose
// low 16 bits are 0.
int16_t roundToInt16(double value) {
  return static_cast<int16_t>(roundToInt32(value));
}

// The factor of 1000000 turns milliseconds into nanoseconds. The product wraps instead of
// overflowing, so inputs beyond about ±9.22e12 ms come out wrapped.
longlong milliToNano(longlong milliSeconds) {
  return wrappingProduct(milliSeconds, 1000000);
}

}  // namespace

// Each byte goes through CastTo, so the middleware value is the byte value itself, converted to
// the column's type.
void qel2dpe::set_bit2llong(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, bitsOf(v), countOf(v), CastTo<longlong>());
}
void qel2dpe::set_bit2long(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, bitsOf(v), countOf(v), CastTo<int32_t>());
}
void qel2dpe::set_bit2short(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, bitsOf(v), countOf(v), CastTo<int16_t>());
}
void qel2dpe::set_bit2double(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, bitsOf(v), countOf(v), CastTo<double>());
}
void qel2dpe::set_bit2float(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, bitsOf(v), countOf(v), CastTo<float>());
}
void qel2dpe::set_bit2bool(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, bitsOf(v), countOf(v), CastTo<bool>());
}

// A widening conversion, so every 32-bit value is kept exactly.
void qel2dpe::set_int2llong(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, v->pInt, countOf(v), CastTo<longlong>());
}
void qel2dpe::set_int2long(const char* tag, kivData* data, const DPE_VARS* v) {
  // Source and middleware type match, so the values are inserted without a conversion.
  insertElements(*data, tag, v->pInt, countOf(v));
}
void qel2dpe::set_int2short(const char* tag, kivData* data, const DPE_VARS* v) {
  // Narrowing keeps the low 16 bits: 70000 becomes 4464 and 65535 becomes -1.
  insertConverted(*data, tag, v->pInt, countOf(v), CastTo<int16_t>());
}
void qel2dpe::set_int2double(const char* tag, kivData* data, const DPE_VARS* v) {
  // Integers beyond 2^24 may not survive exactly in a float: 16777217 becomes 16777216.
  insertConverted(*data, tag, v->pInt, countOf(v), CastTo<double>());
}
void qel2dpe::set_int2float(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, v->pInt, countOf(v), CastTo<float>());
}

// Every unsigned 32-bit value, up to 4294967295, fits a longlong exactly.
void qel2dpe::set_uint2llong(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, v->pUInt, countOf(v), CastTo<longlong>());
}
void qel2dpe::set_uint2long(const char* tag, kivData* data, const DPE_VARS* v) {
  // The bits are reinterpreted as signed, not converted, so 4294967295 is inserted as -1 and
  // 3000000000 as -1294967296.
  insertElements(*data, tag, reinterpret_cast<const int32_t*>(v->pUInt), countOf(v));
}
void qel2dpe::set_uint2short(const char* tag, kivData* data, const DPE_VARS* v) {
  // Keeps the low 16 bits: 65536 becomes 0 and 40000 becomes -25536.
  insertConverted(*data, tag, v->pUInt, countOf(v), CastTo<int16_t>());
}
void qel2dpe::set_uint2double(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, v->pUInt, countOf(v), CastTo<double>());
}
void qel2dpe::set_uint2float(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, v->pUInt, countOf(v), CastTo<float>());
}

// Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3. NaN, infinities and values outside
// the 64-bit range give the lowest longlong.
void qel2dpe::set_float2llong(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, v->pFloat, countOf(v), roundToLongLong);
}
void qel2dpe::set_float2long(const char* tag, kivData* data, const DPE_VARS* v) {
  insertConverted(*data, tag, v->pFloat, countOf(v), roundToInt32);
}
void qel2dpe::set_float2short(const char* tag, kivData* data, const DPE_VARS* v) {
  // Goes through roundToInt16, so 40000.6 gives 40001, narrowed to -25535.
  insertConverted(*data, tag, v->pFloat, countOf(v), roundToInt16);
}
void qel2dpe::set_float2double(const char* tag, kivData* data, const DPE_VARS* v) {
  // The values are inserted as they are, with no rounding.
  insertElements(*data, tag, v->pFloat, countOf(v));
}
void qel2dpe::set_float2float(const char* tag, kivData* data, const DPE_VARS* v) {
  // nearestFloat gives an infinity for values beyond the float range, where a plain cast would be
  // undefined.
  insertConverted(*data, tag, v->pFloat, countOf(v), nearestFloat);
}

void qel2dpe::set_timellong(const char* tag, kivData* data, const DPE_VARS* v) {
  // Milliseconds are inserted unchanged; the nano variant below scales them instead.
  insertElements(*data, tag, v->pTimeLLong, countOf(v));
}
void qel2dpe::set_timellongnano(const char* tag, kivData* data, const DPE_VARS* v) {
  // Each millisecond value becomes nanoseconds: 1500 gives 1500000000.
  insertConverted(*data, tag, v->pTimeLLong, countOf(v), milliToNano);
}
void qel2dpe::set_timedouble(const char* tag, kivData* data, const DPE_VARS* v) {
  insertElements(*data, tag, v->pTimeDouble, countOf(v));
}

// Each char is reinterpreted as signed char, so a byte 0xC8 becomes -56.
void qel2dpe::set_char2byte(const char* tag, kivData* data, const DPE_VARS* v) {
  insertElements(*data, tag, reinterpret_cast<const signed char*>(v->pChar), countOf(v));
}
void qel2dpe::set_text2string(const char* tag, kivData* data, const DPE_VARS* v) {
  // Each text passes through insertableText before it is inserted.
  insertConverted(*data, tag, v->pText, countOf(v), insertableText);
}

namespace {
using q = qel2dpe;
}  // namespace

// Rows: datapoint type - 1; columns: middleware type - 1001. A type and its
// dynamic list share their row's converters.
const SET_QELDPE set_qeldpe[17][8] = {
    {q::set_bit2llong, q::set_bit2long, q::set_bit2short, q::set_bit2double, q::set_bit2float,
     q::set_bit2bool},
    {q::set_bit2llong, q::set_bit2long, q::set_bit2short, q::set_bit2double, q::set_bit2float,
     q::set_bit2bool},
    {q::set_int2llong, q::set_int2long, q::set_int2short, q::set_int2double, q::set_int2float},
    {q::set_int2llong, q::set_int2long, q::set_int2short, q::set_int2double, q::set_int2float},
    {q::set_uint2llong, q::set_uint2long, q::set_uint2short, q::set_uint2double, q::set_uint2float},
    {q::set_uint2llong, q::set_uint2long, q::set_uint2short, q::set_uint2double, q::set_uint2float},
    {q::set_float2llong, q::set_float2long, q::set_float2short, q::set_float2double, q::set_float2float},
    {q::set_float2llong, q::set_float2long, q::set_float2short, q::set_float2double, q::set_float2float},
    {},
    {},
    {q::set_timellong},
    {q::set_timellongnano},
    {nullptr, nullptr, nullptr, q::set_timedouble},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, q::set_char2byte},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, q::set_char2byte},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, q::set_text2string},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, q::set_text2string},
};
