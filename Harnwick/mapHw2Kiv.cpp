/*
 * Builds and frees a mapping's owned objects: the destructor deletes its data object and its
 * statistics block, and createStatistics makes that block with three last-value rows.
 */
#include "mapHw2Kiv.h"

#include <memory>
#include <string>

#include "ManLog.h"
#include "qelDrvRsrce.h"
#include "qelHWObject.h"

mapHw2Kiv::mapHw2Kiv(pmapper<imapHw2Kiv*>* maps, qelHWObject* hwaObj, const char* dpInfo, const char* hwRef)
    : imapHw2Kiv(maps, dpInfo, hwRef), m_hwaObj(hwaObj), m_hwdObj(nullptr), m_stKivTag(nullptr) {}

mapHw2Kiv::~mapHw2Kiv() {
  delete m_hwdObj;
  delete m_stKivTag;
}

void mapHw2Kiv::createStatistics() {
  // Kept: a tag outside the tag pattern of -f is still shown, with what it last received.
  static const ManLog::Rows rows{
      {"\t\t   direction: ", CALC_LAST, SHOW_INT, true, nullptr},
      {"\t\t   dimension: ", CALC_LAST, SHOW_INT, true, nullptr},
      {"\t\tdpe is valid: ", CALC_LAST, SHOW_INT, true, nullptr},
  };
  // A null tag key gives the title "TAG: " alone.
  const std::string title = std::string("TAG: ") + (m_hwTagRef != nullptr ? m_hwTagRef : "");
  auto block = std::make_unique<ManLog>(title.c_str(), STYP_QELTAG, theRsrc.m_cfgStatTime, false, rows);
  // A second call deletes the earlier block before the new one takes its place.
  delete m_stKivTag;
  m_stKivTag = block.release();
}
