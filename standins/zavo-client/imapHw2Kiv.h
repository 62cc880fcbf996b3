#ifndef ZAVO_CLIENT_IMAPHW2KIV_H
#define ZAVO_CLIENT_IMAPHW2KIV_H

#include <cstdint>

#include "ManCommon.h"
#include "ManMapper.h"
#include "ManVector.h"
#include "tcm.h"

// Ties one datapoint element address to one tag of a connection's property.
// The library reads the fields; their order and widths are fixed. The record
// owns its texts, qualifiers, conversion methods and the access method's
// data block (array new), not the list it belongs to.
class imapHw2Kiv {
 public:
  // The texts are copied; null stays null.
  imapHw2Kiv(pmapper<imapHw2Kiv*>* maps, const char* dpInfo, const char* hwRef)
      : m_hwMaps(maps),
        m_Tcms(true),
        m_dpInfo(common::strdup(dpInfo)),
        m_hwRef(common::strdup(hwRef)),
        m_hwTagRef(nullptr),
        m_hwTagQRef(true),
        m_dpElemType(0),
        m_hwTrType(0),
        m_hwObjType(0),
        m_hwDir(0),
        m_hwArrSize(0),
        m_dpValid(-1),
        m_apmData(nullptr) {}
  imapHw2Kiv(const imapHw2Kiv&) = delete;
  imapHw2Kiv& operator=(const imapHw2Kiv&) = delete;
  // The texts and data first; the qualifiers, then the conversion methods
  // go with the members, in reverse order of declaration.
  virtual ~imapHw2Kiv() {
    delete[] m_dpInfo;
    delete[] m_hwRef;
    delete[] m_hwTagRef;
    delete[] m_apmData;
  }

  pmapper<imapHw2Kiv*>* hwMaps() const { return m_hwMaps; }
  const pvector<tcm*>& tcms() const { return m_Tcms; }
  const char* dpInfo() const { return m_dpInfo; }
  const char* hwAddr() const { return m_hwRef; }
  const char* hwTag() const { return m_hwTagRef; }
  const pvector<char*>& hwTagQlf() const { return m_hwTagQRef; }
  int32_t dpElemType() const { return m_dpElemType; }
  uint32_t hwTrType() const { return m_hwTrType; }
  int32_t hwObjType() const { return m_hwObjType; }
  uint8_t hwDir() const { return m_hwDir; }
  int32_t hwArrSize() const { return m_hwArrSize; }
  int8_t dpValid() const { return m_dpValid; }
  void dpValid(int8_t valid) { m_dpValid = valid; }

  bool isInput() const { return m_hwDir == 2 || m_hwDir == 3 || m_hwDir == 4; }
  bool isOutput() const { return m_hwDir == 1 || m_hwDir == 5; }
  bool hasQlfs() const { return m_hwTagQRef.len() > 0; }
  // The platform's dynamic element types, DPELEMENT_DYNCHAR (3) to DPELEMENT_DYNTIME (10).
  bool isDynArray() const { return m_dpElemType >= 3 && m_dpElemType <= 10; }

  pmapper<imapHw2Kiv*>* m_hwMaps;
  pvector<tcm*> m_Tcms;
  char* m_dpInfo;
  char* m_hwRef;
  char* m_hwTagRef;
  pvector<char*> m_hwTagQRef;
  int32_t m_dpElemType;
  uint32_t m_hwTrType;
  int32_t m_hwObjType;
  uint8_t m_hwDir;
  int32_t m_hwArrSize;
  int8_t m_dpValid;
  char* m_apmData;
};

// The library reads mappings through their fields.
static_assert(sizeof(imapHw2Kiv::m_dpElemType) == 4 && sizeof(imapHw2Kiv::m_hwTrType) == 4 &&
                  sizeof(imapHw2Kiv::m_hwObjType) == 4 && sizeof(imapHw2Kiv::m_hwDir) == 1 &&
                  sizeof(imapHw2Kiv::m_hwArrSize) == 4 && sizeof(imapHw2Kiv::m_dpValid) == 1,
              "imapHw2Kiv field widths");

#endif
