#ifndef HARNWICK_TESTS_NOREQUEST_H
#define HARNWICK_TESTS_NOREQUEST_H

#include "kivRequest.h"

// The library's request, which the driver never reads.
class NoRequest : public kivRequest {
 public:
  const char* getPropertyName() const override { return ""; }
  const char* getCycleSelector() const override { return ""; }
  kivDeviceHandle* getDeviceHandle() const override { return nullptr; }
};

#endif
