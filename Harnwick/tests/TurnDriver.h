#ifndef HARNWICK_TESTS_TURNDRIVER_H
#define HARNWICK_TESTS_TURNDRIVER_H

#include "qelDrvManager.h"
#include "qelHWMapper.h"
#include "qelHWService.h"
#include "qelLib.h"

// The driver's service without its threads: the tests run their turns.
class TurnService : public qelHWService {
 public:
  bool start() override { return true; }
  void stop() override {}
};

// The driver on the framework and the client library stand-ins, with the
// driver's mapper and a service whose threads the test stands in for.
class RoadManager : public qelDrvManager {
 public:
  void install_HWMapper() override {
    qellib_Init(this);
    hwMapper(new qelHWMapper);
  }
  void install_HWService() override {
    auto* service = new TurnService;
    hwService(service);
    theService = service;
  }
};

#endif
