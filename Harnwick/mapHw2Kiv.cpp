#include "mapHw2Kiv.h"

#include "ManLog.h"
#include "qelHWObject.h"

mapHw2Kiv::mapHw2Kiv(pmapper<imapHw2Kiv*>* maps, qelHWObject* hwaObj, const char* dpInfo, const char* hwRef)
    : imapHw2Kiv(maps, dpInfo, hwRef), m_hwaObj(hwaObj), m_hwdObj(nullptr), m_stKivTag(nullptr) {}

mapHw2Kiv::~mapHw2Kiv() {
  delete m_hwdObj;
  delete m_stKivTag;
}
