#ifndef HARNWICK_MAPHW2KIV_H
#define HARNWICK_MAPHW2KIV_H

#include "qelLib.h"
#include "qelLinkedElements.h"

class ManLog;
class qelHWObject;

// Ties one datapoint element address to one tag of a connection's property.
// Lives in its connection's mapping list from registration until the address
// is removed; owns its data object and its tag statistics block.
class mapHw2Kiv : public imapHw2Kiv {
 public:
  // The texts are copied; null stays null. `hwaObj` is the address object
  // registered with the framework's mapper, not owned.
  mapHw2Kiv(pmapper<imapHw2Kiv*>* maps, qelHWObject* hwaObj, const char* dpInfo, const char* hwRef);
  mapHw2Kiv(const mapHw2Kiv&) = delete;
  mapHw2Kiv& operator=(const mapHw2Kiv&) = delete;
  ~mapHw2Kiv() override;

  // Makes the tag statistics block, "TAG: " + the tag key, when the mapping
  // is linked to its connection; the device display fills its rows.
  void createStatistics();

  qelHWObject* hwaObj() const { return m_hwaObj; }
  qelHWObject* hwdObj() const { return m_hwdObj; }

  qelHWObject* m_hwaObj;
  qelHWObject* m_hwdObj;
  ManLog* m_stKivTag;
  // What each element on the address added to m_hwArrSize.
  qelLinkedElements m_linked;
};

#endif
