#ifndef HARNWICK_QELHWMAPPER_H
#define HARNWICK_QELHWMAPPER_H

#include "HWMapper.hxx"

class mapHw2Kiv;
class qelConn;
class qelHWObject;

// The driver's hardware mapper, installed by the manager: turns each address
// configuration into a registered hardware object (one per address text), a
// connection shared by equal addresses and a mapping to one tag, and gives
// the configuration its transformation. Main thread only.
class qelHWMapper : public HWMapper {
 public:
  qelHWMapper() = default;
  ~qelHWMapper() override = default;

  // True when the element is linked to its address.
  bool addDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) override;
  // The framework's result of removing the configuration.
  bool clrDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) override;

 private:
  // A new hardware object registered for the address, with its mapping linked
  // to its connection; null, with nothing left built, for a refused address.
  qelHWObject* registerAddress(const DpIdentifier& dpId, const PeriphAddr& conf, int32_t kivType, bool async);
};

#endif
