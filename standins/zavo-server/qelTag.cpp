#include "qelTag.h"

#include "Qel2Dpe.h"

namespace {

// The cell of a conversion table for a holder type and a middleware type;
// null outside the tables.
template <class Cell>
Cell cell(const Cell (&table)[17][8], int holderType, int kivType) {
  if (holderType < 1 || holderType > 17 || kivType < 1001 || kivType > 1008) return nullptr;
  return table[holderType - 1][kivType - 1001];
}

}  // namespace

void qelTag::pvss2kiv(const char* name, kivData* out) const {
  if (!hasPvssData()) return;
  const SET_QELDPE convert = cell(set_qeldpe, m_Value.type, m_Type);
  if (convert == nullptr) throw qelFuncEx();
  convert(name, out, &m_Value);
}

void qelTag::kiv2pvss(const char* name, const kivData& in) {
  if (!in.contains(name)) {
    m_Value.release();
    m_Value.size = 0;
    return;
  }
  const GET_QELDPE convert = cell(get_qeldpe, m_Value.type, m_Type);
  if (convert == nullptr) throw qelFuncEx();
  // The conversion gives out a new array; the old one goes once it is in place.
  DPE_VARS fresh;
  fresh.type = m_Value.type;
  if (!convert(&fresh, in.get(name))) throw qelDataEx();
  m_Value.release();
  m_Value.pVoid = fresh.pVoid;
  m_Value.size = fresh.size;
  m_Value.lock = false;
  fresh.pVoid = nullptr;
  fresh.size = 0;
}
