#ifndef SELVANE_MANDESCSTAT_H
#define SELVANE_MANDESCSTAT_H

#include "DpeVars.h"
#include "dpeDesc.h"

// The log settings: watches "Settings.log_ShowStatistics" and turns each of
// its values into the server library's log mask and log filter.
class ManDescStat : public dpeDesc {
 public:
  ManDescStat();
  ~ManDescStat() override = default;

  // Options "-m <hex mask>" and "-f <filter>"; everything else is ignored.
  void update(bool hotlink) override;

  // The element's value (a text), filled by the connection.
  DPE_VARS* data() { return &m_dpeData; }
  // The connection now belongs to the description.
  void own(dpeAnswer* connection);

 private:
  DPE_VARS m_dpeData;
};

#endif
