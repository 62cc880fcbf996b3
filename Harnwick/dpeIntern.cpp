/*
 * Keeps the registry of the driver's internal elements: registerDpeIntern adds one empty entry per
 * resource name, and findIntern looks one up, giving null for an unknown name.
 */
#include "dpeIntern.h"

#include <string>

#include "qelDrvRsrce.h"

pmapper<dpeIntern*> theDpeIntern;

dpeIntern* findIntern(const std::string& name) {
  const int pos = theDpeIntern.n_key(name.c_str());
  return pos < 0 ? nullptr : theDpeIntern.get(pos);
}

void registerDpeIntern() {
  const std::string* const names[] = {
      &theRsrc.m_cfgDpArgs,    &theRsrc.m_cfgDpManNum,    &theRsrc.m_cfgDpQueOvf, &theRsrc.m_cfgKivSetMess,
      &theRsrc.m_cfgRbacToken, &theRsrc.m_cfgDpSCFilters, &theRsrc.m_cfgDpDT,     &theRsrc.m_cfgDpSuspOnBck};
  for (const std::string* name : names) {
    auto entry = std::make_unique<dpeIntern>();
    if (name == &theRsrc.m_cfgDpManNum) {
      entry->period = std::make_unique<ManLogTimer>(theRsrc.m_cfgPeriodManNum, false);
    }
    theDpeIntern.add(name->c_str(), entry.get());
    // Released only after add returns; if add throws, the unique_ptr still deletes the entry.
    entry.release();
  }
}
