// The value holders into and out of middleware data.
#include "HolderElements.h"
#include "KivValueAccess.h"
#include "Qel2Dpe.h"
#include "QelNumeric.h"

namespace {

using SetFunc = void (*)(kivData& data, const char* tag, const KIV_VARS& v);
using GetFunc = bool (*)(KIV_VARS& v, const kivDataEntry& e);

// Inserts the holder's elements as T, read straight from pVoid without conversion.
template <class T>
void setValues(kivData& data, const char* tag, const KIV_VARS& v) {
  insertElements(data, tag, static_cast<const T*>(v.pVoid), heldCount(v.pVoid, v.size));
}

// Read as bytes: a holder filled from outside may carry any non-zero byte for true.
void setBools(kivData& data, const char* tag, const KIV_VARS& v) {
  // CastTo<bool> folds any non-zero byte to true, so a byte of 2 is inserted as true.
  insertConverted(data, tag, reinterpret_cast<const unsigned char*>(v.pBool), heldCount(v.pVoid, v.size),
                  CastTo<bool>());
}

// Each text goes through insertableText before insertion.
void setStrings(kivData& data, const char* tag, const KIV_VARS& v) {
  insertConverted(data, tag, v.pStr, heldCount(v.pVoid, v.size), insertableText);
}

// Indexed by holder type - 1000: 1001 longlong through 1008 signed char. Slot 0 is null, so type
// 1000 has no inserter and qel::set throws.
const SetFunc set_qel[9] = {nullptr,
                            setValues<longlong>,
                            setValues<int32_t>,
                            setValues<int16_t>,
                            setValues<double>,
                            setValues<float>,
                            setBools,
                            setStrings,
                            setValues<signed char>};

template <class T, int Type>
bool getValues(KIV_VARS& v, const kivDataEntry& e) {
  // The type is set before reading, so the holder keeps its new type even when reading fails.
  v.type = Type;
  return readElements<T>(
      e, false, [](T value) { return value; }, v.pVoid, v.size);
}

// Each text is copied with common::strdup, so the holder owns its copies, not the entry's texts.
bool getStrings(KIV_VARS& v, const kivDataEntry& e) {
  v.type = 1007;
  return readElements<const char*>(
      e, false, [](const char* s) { return common::strdup(s); }, v.pVoid, v.size);
}

// Indexed by the holder's type as given, from 0 to 16, not by type - 1000. Each pair of equal rows
// (1/2, 3/4, ...) reads into one holder type, for example 9 and 10 into longlong (1001).
const GetFunc get_qel[17] = {nullptr,
                             getValues<bool, 1006>,
                             getValues<bool, 1006>,
                             getValues<signed char, 1008>,
                             getValues<signed char, 1008>,
                             getValues<int16_t, 1003>,
                             getValues<int16_t, 1003>,
                             getValues<int32_t, 1002>,
                             getValues<int32_t, 1002>,
                             getValues<longlong, 1001>,
                             getValues<longlong, 1001>,
                             getValues<float, 1005>,
                             getValues<float, 1005>,
                             getValues<double, 1004>,
                             getValues<double, 1004>,
                             getStrings,
                             getStrings};

}  // namespace

void qel::set(const char* tag, kivData* data, const KIV_VARS* v) {
  // The range check comes first, so a type outside 1000..1008 never indexes past the table.
  if (v->type < 1000 || v->type > 1008 || set_qel[v->type - 1000] == nullptr) throw qelFuncEx();
  set_qel[v->type - 1000](*data, tag, *v);
}

void qel::get(KIV_VARS* v, const kivDataEntry* e) {
  if (v->type < 0 || v->type > 16 || get_qel[v->type] == nullptr) throw qelFuncEx();
  // Throws qelFuncEx for a type without a reader, and qelDataEx when reading fails after the type
  // has already changed.
  if (!get_qel[v->type](*v, *e)) throw qelDataEx();
}
