// Platform values into new middleware holders.
#include <memory>

#include "BitVar.hxx"
#include "CharVar.hxx"
#include "DynVar.hxx"
#include "FloatVar.hxx"
#include "HolderElements.h"
#include "IntegerVar.hxx"
#include "Qel2Dpe.h"
#include "QelNumeric.h"
#include "TextVar.hxx"
#include "TimeVar.hxx"

namespace {

// Null for anything that is not a DynVar, so plain values take the i == 0 path in elementAt.
const DynVar* asList(const Variable& var) {
  return dynamic_cast<const DynVar*>(&var);
}

// Element i of a dynamic list, or the plain value itself for i = 0, as the
// value class V; null when there is none of that class.
template <class V>
const V* elementAt(const Variable& var, int32_t i) {
  const DynVar* list = asList(var);
  const Variable* element =
      list != nullptr ? list->getAt(static_cast<uint32_t>(i)) : (i == 0 ? &var : nullptr);
  return dynamic_cast<const V*>(element);
}

// Stores every element of the holder from the value's element of class V, for
// a holder of the given type only.
template <class V, class Store>
bool fillElements(KIV_VARS* v, int type, const Variable& var, Store store) {
  if (v->type != type) return false;
  // The count comes from the holder's buffer, not the value's list. If an element has the wrong
  // class, this returns false and leaves the earlier elements written.
  for (int32_t i = 0; i < heldCount(v->pVoid, v->size); ++i) {
    const V* element = elementAt<V>(var, i);
    if (element == nullptr) return false;
    store(*element, i);
  }
  return true;
}

// Milliseconds since the epoch; a product beyond 64 bits wraps.
longlong milliSecondsOf(const TimeVar& time) {
  // Computed in unsigned arithmetic so an overflow wraps: 2 s and 500 ms give 2500.
  const uint64_t ms =
      static_cast<uint64_t>(time.getSeconds()) * 1000u + static_cast<uint64_t>(time.getMilliSeconds());
  return static_cast<longlong>(ms);
}

}  // namespace

// Indexed by the row that set computes from isA. Rows 12..19 repeat rows 2..9, and the remaining
// rows up to 48 are empty, with a null f.
const var_set_row var_set[49] = {
    {},
    {},
    {var2dpe::set_timeany, 1001},
    {var2dpe::set_bool, 1006},
    {var2dpe::set_int, 1002},
    {},
    {var2dpe::set_double, 1004},
    {var2dpe::set_string, 1007},
    {},
    {var2dpe::set_byte, 1008},
    {},
    {},
    {var2dpe::set_timeany, 1001},
    {var2dpe::set_bool, 1006},
    {var2dpe::set_int, 1002},
    {},
    {var2dpe::set_double, 1004},
    {var2dpe::set_string, 1007},
    {},
    {var2dpe::set_byte, 1008},
};

KIV_VARS* var2dpe::set(const Variable& var, TS_FORMAT ts) {
  // The high 16 bits of isA, minus one, select the row: 0x30000 gives row 2, which is set_timeany
  // with type 1001. Any isA below 0x10000 gives a negative row.
  const int64_t row = (int64_t{var.isA()} - 0x10000) >> 16;
  if (row < 0 || row > 48 || var_set[row].f == nullptr) return nullptr;
  const DynVar* list = asList(var);
  const int64_t n = list != nullptr ? list->getNumberOfItems() : 1;
  auto holder = std::make_unique<kiv_vars>();
  holder->type = var_set[row].type;
  // An empty list allocates and fills nothing, and the holder is still returned with its type.
  if (n >= 1) {
    holder->alloc(static_cast<int>(n));
    // On failure the unique_ptr deletes the holder, and the caller gets null.
    if (!var_set[row].f(holder.get(), ts, var)) return nullptr;
  }
  // The caller owns the holder from here.
  return holder.release();
}

bool var2dpe::set_timeany(KIV_VARS* v, TS_FORMAT ts, const Variable& var) {
  // Only milliseconds (TS_DEFAULT) and milliseconds times 1000000 (TS_LONGLONGNANO) are produced;
  // any other format fails.
  if (ts != TS_DEFAULT && ts != TS_LONGLONGNANO) return false;
  return fillElements<TimeVar>(v, 1001, var, [v, ts](const TimeVar& time, int32_t i) {
    const longlong ms = milliSecondsOf(time);
    v->pLong[i] = ts == TS_DEFAULT ? ms : wrappingProduct(ms, 1000000);
  });
}

bool var2dpe::set_bool(KIV_VARS* v, TS_FORMAT, const Variable& var) {
  // set only creates holders of type 1006 for this row, so the 1008 branch serves holders that
  // arrive already typed 1008.
  if (v->type == 1008) {
    return fillElements<BitVar>(v, 1008, var,
                                [v](const BitVar& bit, int32_t i) { v->pByte[i] = bit.getValue(); });
  }
  return fillElements<BitVar>(v, 1006, var,
                              [v](const BitVar& bit, int32_t i) { v->pBool[i] = bit.getValue(); });
}

bool var2dpe::set_int(KIV_VARS* v, TS_FORMAT, const Variable& var) {
  return fillElements<IntegerVar>(
      v, 1002, var, [v](const IntegerVar& number, int32_t i) { v->pInt[i] = number.getValue(); });
}

bool var2dpe::set_double(KIV_VARS* v, TS_FORMAT, const Variable& var) {
  return fillElements<FloatVar>(
      v, 1004, var, [v](const FloatVar& number, int32_t i) { v->pDouble[i] = number.getValue(); });
}

bool var2dpe::set_string(KIV_VARS* v, TS_FORMAT, const Variable& var) {
  return fillElements<TextVar>(v, 1007, var, [v](const TextVar& text, int32_t i) {
    // A null text is stored as an empty copy, and the old string is deleted before the new one
    // replaces it.
    char* copy = common::strdup(text.getValue() != nullptr ? text.getValue() : "");
    delete[] v->pStr[i];
    v->pStr[i] = copy;
  });
}

bool var2dpe::set_byte(KIV_VARS* v, TS_FORMAT, const Variable& var) {
  return fillElements<CharVar>(v, 1008, var, [v](const CharVar& c, int32_t i) {
    v->pByte[i] = static_cast<signed char>(c.getValue());
  });
}

// These three setters always fail.
bool var2dpe::set_long(KIV_VARS*, TS_FORMAT, const Variable&) {
  return false;
}

bool var2dpe::set_short(KIV_VARS*, TS_FORMAT, const Variable&) {
  return false;
}

bool var2dpe::set_float(KIV_VARS*, TS_FORMAT, const Variable&) {
  return false;
}
