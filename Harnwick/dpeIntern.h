#ifndef HARNWICK_DPEINTERN_H
#define HARNWICK_DPEINTERN_H

#include <memory>
#include <string>

#include "DpIdentifier.hxx"
#include "ManMapper.h"
#include "ManStat.h"

// One internal datapoint element of the driver.
struct dpeIntern {
  // Null until the platform resolved the name; all zero when it does not know it.
  std::unique_ptr<DpIdentifier> ident;
  // The element's write period, or null.
  std::unique_ptr<ManLogTimer> period;
};

// The driver's internal elements by full name, in registration order. Filled
// on the main thread at start-up, before any worker thread runs, and read
// without a lock afterwards.
extern pmapper<dpeIntern*> theDpeIntern;

// The registry entry of a full name, or null.
dpeIntern* findIntern(const std::string& name);

// Appends the eight internal elements under the names the resources built, in
// the order the framework resolves them: drv_MainArgs, drv_Num,
// zavo_QueueOverflow, zavo_KivSetMess, rbac_Token, the filter element, the
// driver type and the redundancy state. Only drv_Num gets a period, which
// follows cfgPeriodManNum.
void registerDpeIntern();

#endif
