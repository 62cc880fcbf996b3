/*
 * Delivers one received property to the platform. run puts the mappings between the access
 * method's begin and end. Each step runs through failureOf, so a failure is counted and the loop
 * goes on. For each mapping, the tag is looked up by its unqualified name and may be swapped for a
 * qualified copy or marked invalid. It then goes to invalidTag, validTag or clearedTag.
 * map.m_dpValid keeps the validity last sent, so each change reaches the platform once.
 */
#include "qelDelivery.h"

#include <cstring>
#include <memory>

#include "DrvManager.hxx"
#include "ManClock.h"
#include "ManLogLines.h"
#include "Qel2Dpe.h"
#include "mapHw2Kiv.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"
#include "qelFailure.h"
#include "qelHWObject.h"
#include "qelHWService.h"

namespace {

// Status bits of the hardware objects.
constexpr uint32_t INVALID_BIT = 2;
// Query answers set both query bits on both objects; other answers clear them only on the data
// object.
constexpr uint32_t GENERAL_QUERY_BIT = 3;
constexpr uint32_t SINGLE_QUERY_BIT = 4;
// Smoothing of general-query answers, and back after them.
constexpr int32_t QUERY_SMOOTHING = 2;
constexpr int32_t NORMAL_SMOOTHING = 1;

// Bits are set and cleared from subindex 0 over the object's elements.
void setBit(qelHWObject& object, uint32_t bit) {
  object.hwSbit(bit, 0, object.getNumberOfElements());
}

void clearBit(qelHWObject& object, uint32_t bit) {
  object.hwCbit(bit, 0, object.getNumberOfElements());
}

const char* textOf(const char* text) {
  return text != nullptr ? text : "";
}

CharString invalidLine(const mapHw2Kiv& map) {
  // A mapping with tag ref T1 gives "\t<T1>__<***>\n"; a null ref gives empty brackets.
  return CharString("\t<") + textOf(map.m_hwTagRef) + ">__<***>\n";
}

}  // namespace

qelDelivery::qelDelivery(qelProp& prop, qelDeliveryCounts& counts)
    : m_Prop(prop), m_Conn(*prop.conn()), m_Apm(*m_Conn.m_Apm), m_Counts(counts) {
  // m_Debug exists only with the category on and the connection selected; debugLine and the end of
  // run do nothing without it.
  if (theRsrc.isOn(ITYP_WORKPROC_KIV) && selectedKey())
    m_Debug = "Calling workProc on Zavo propery " + *selectedKey() + "\n";
}

const std::optional<CharString>& qelDelivery::selectedKey() {
  // Built when a message needs it: most properties go through without one.
  if (!m_KeyBuilt) {
    m_KeyBuilt = true;
    if (m_Conn.hasKey()) m_Key = m_Conn.toString(true, true);
  }
  return m_Key;
}

void qelDelivery::run() {
  const bool withProperty = theRsrc.isOn(STYP_QELONLYERR);
  if (const auto error = failureOf([this] { m_Apm.begin(&m_Prop); })) failed(*error, true, withProperty);
  for (const auto& entry : m_Conn.m_hwMaps) {
    auto& map = static_cast<mapHw2Kiv&>(*entry.second);
    if (const auto error = failureOf([&] { mapping(map, entry.first); })) failed(*error, true, false);
  }
  // An end failure is logged only with STYP_QELONLYERR on, and always with the dump; a begin
  // failure is always told, with the dump only under that flag.
  if (const auto error = failureOf([this] { m_Apm.end(&m_Prop); })) failed(*error, withProperty, true);
  qelConn::popPseudoReq();
  if (m_Debug) log(ITYP_WORKPROC_KIV, *m_Debug, true);
}

void qelDelivery::mapping(mapHw2Kiv& map, const char* key) {
  // Tags are named without the qualifiers of the mapping's key.
  const CharString name = qelProp::tagName(key);
  const auto found = m_Prop.kivTags.find(name.c_str());
  if (found == m_Prop.kivTags.end()) return;
  ++m_Counts.mappings;
  qelTag* tag = found->second;
  std::unique_ptr<qelTag> qualified;
  if (!m_Prop.dpeInvalid) {
    // The copy has the mapping's transformation type and the address object's element count,
    // starts with the received validity, and `qualified` owns it until this call returns.
    if (m_Apm.m_Id != 0 && map.hasQlfs()) {
      // The access method picks this mapping's part of the tag into it.
      qualified = std::make_unique<qelTag>(name.c_str());
      qualified->data.alloc(static_cast<int>(map.m_hwTrType), map.hwaObj()->getNumberOfElements());
      qualified->valid = tag->valid;
      tag = qualified.get();
    } else if (m_Apm.m_Id == 0 && tag->data.type != static_cast<int32_t>(map.m_hwTrType) && tag->valid) {
      if (selectedKey()) {
        log(WTYP_ANY,
            CharString("qelHWService::workProc - ") + textOf(map.m_hwRef) +
                " doesn't match properly incoming KIV data",
            true);
      }
      tag->valid = false;
    }
  }
  if (!tag->valid) {
    invalidTag(map);
  } else if (m_Apm.in(&m_Prop, tag, &map)) {
    if (tag->valid) {
      validTag(map, *tag);
    } else {
      clearedTag(map);
    }
  }
}

void qelDelivery::invalidTag(mapHw2Kiv& map) {
  // Nothing is sent when validate refuses or the element is already invalid, so a repeated invalid
  // tag reaches the platform once.
  if (!m_Apm.validate(&m_Prop, false, &map) || map.m_dpValid == 0) return;
  sendInvalid(map);
  map.m_dpValid = 0;
  debugLine(invalidLine(map));
}

void qelDelivery::validTag(mapHw2Kiv& map, const qelTag& tag) {
  qelHWObject& hwa = *map.hwaObj();
  qelHWObject& hwd = *map.hwdObj();
  // The size is widened before multiplying: a 4-byte type with 1000 elements gives 4000 bytes. A
  // null buffer skips only the copy.
  const int64_t bytes = int64_t{tag.data.sizeof_type()} * tag.data.size;
  if (char* buffer = hwd.buffer(bytes, tag.data.size, &map))
    std::memcpy(buffer, tag.data.pVoid, size_t(bytes));
  // milli is turned into nanoseconds, so 250 ms gives 250000000. Without peripheral time the
  // default TimeVar is used.
  hwd.setOrgTime(tag.periph_time ? TimeVar(tag.sec, int64_t{tag.milli} * 1000000) : TimeVar());
  // The invalid bit is cleared and validate is told only on a change to valid.
  if (map.m_dpValid != 1) {
    if (theRsrc.m_cfgInvalidEna) clearBit(hwa, INVALID_BIT);
    m_Apm.validate(&m_Prop, true, &map);
    map.m_dpValid = 1;
  }
  switch (hwa.getObjSrcType()) {
    case srcSingleQ:
      setBit(hwd, SINGLE_QUERY_BIT);
      setBit(hwa, SINGLE_QUERY_BIT);
      break;
    case srcGeneralQ:
      setBit(hwd, GENERAL_QUERY_BIT);
      setBit(hwa, GENERAL_QUERY_BIT);
      DrvManager::setSmoothMode(QUERY_SMOOTHING);
      break;
    default:
      clearBit(hwd, SINGLE_QUERY_BIT);
      clearBit(hwd, GENERAL_QUERY_BIT);
  }
  qelHWService::toDp(&hwd, &hwa, map.m_hwRef);
  // The value is sent with the query bits first. The source type then goes back to the mapping's
  // own, and only that resets smoothing to normal.
  if (hwa.getObjSrcType() != map.m_hwObjType) {
    hwa.setObjSrcType(static_cast<ObjectSourceType>(map.m_hwObjType));
    DrvManager::setSmoothMode(NORMAL_SMOOTHING);
  }
  m_Counts.elements += tag.data.size;
  if (!m_Debug) return;
  CharString value;
  try {
    qel::dump(value, &tag.data);
  } catch (const qelFuncEx&) {
    value += "***";
  }
  debugLine(CharString("\t<") + textOf(map.m_dpInfo) + ">__<" + textOf(map.m_hwTagRef) + ">__<" + value +
            ">  at " + timeStampText(int64_t{tag.sec} * 1000 + tag.milli) + "\n");
}

void qelDelivery::clearedTag(mapHw2Kiv& map) {
  // Unlike invalidTag, validate is told whatever it answers; the warning and the error count
  // follow every cleared tag, even one already invalid.
  if (map.m_dpValid != 0) {
    sendInvalid(map);
    m_Apm.validate(&m_Prop, false, &map);
    map.m_dpValid = 0;
    debugLine(invalidLine(map));
  }
  if (selectedKey()) {
    log(WTYP_ANY,
        CharString("qelHWService::workProc - ") + textOf(map.m_hwRef) +
            ", unable to extract from KIV property",
        true);
  }
  m_Conn.countErrors(1.0);
}

void qelDelivery::sendInvalid(mapHw2Kiv& map) {
  if (!theRsrc.m_cfgInvalidEna) return;
  qelHWObject& hwa = *map.hwaObj();
  clearBit(hwa, GENERAL_QUERY_BIT);
  setBit(hwa, INVALID_BIT);
  qelHWService::toDp(&hwa, &hwa, map.m_hwRef);
}

void qelDelivery::failed(const CharString& text, bool told, bool withProperty) {
  if (told && selectedKey()) {
    CharString line = "qelHWService::workProc: " + *selectedKey() + " - " + text;
    if (withProperty) line += "\n" + m_Prop.asciiDump();
    log(ETYP_ANY, line, true);
  }
  m_Conn.countErrors(1.0);
}

void qelDelivery::debugLine(const CharString& line) {
  if (m_Debug) *m_Debug += line;
}
