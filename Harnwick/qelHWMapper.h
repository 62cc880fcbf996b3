#ifndef HARNWICK_QELHWMAPPER_H
#define HARNWICK_QELHWMAPPER_H

#include "HWMapper.hxx"

// The driver's hardware mapper, installed by the manager. Its address
// operations come with the address mapping; until then the framework's own.
class qelHWMapper : public HWMapper {
 public:
  qelHWMapper() = default;
  ~qelHWMapper() override = default;
};

#endif
