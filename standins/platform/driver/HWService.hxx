// Stand-in for the driver framework's hardware service: the hooks through which the
// framework starts and stops the driver and hands it work on every main-loop turn.
// Drivers derive from it; the base hooks do nothing (see each).
//
// Every hook runs on the thread of `DrvManager::mainProcedure`.
#pragma once

#include <cstdint>

#include "DpIdentifier.hxx"
#include "HWObject.hxx"
#include "Variable.hxx"

class HWService {
 public:
  HWService() = default;
  HWService(const HWService&) = delete;
  HWService& operator=(const HWService&) = delete;
  virtual ~HWService();

  // False ends the program. The base: true.
  virtual bool initialize(int argc, char* argv[]);
  // False ends the program without a main loop. The base: true.
  virtual bool start();
  // After the main loop.
  virtual void stop();
  // Once per main-loop turn.
  virtual void workProc();
  // One converted output value; the framework deletes the object after the call.
  // False reports a failed write. The base writes nothing: false.
  virtual bool writeData(HWObject* objPtr);
  // Read everything; the identifier and value stay the framework's.
  virtual void generalQuery(const DpIdentifier& dpId, const Variable* value);
  // Read one address (source type srcSingleQ or srcPolled); the framework deletes the
  // object after the call.
  virtual void singleQuery(HWObject* objPtr);
  // A later value of an internal element; the driver owns and deletes `value`.
  // The base deletes it.
  virtual void hotLink2Internal(const DpIdentifier& dpId, Variable* value);
  // The redundancy state changed.
  virtual void notifyDisableCommands(uint32_t value);
  // Reads the poll group of addresses polled every `periodMs` as a whole; false leaves
  // it to `singleQuery`, address by address. The base: false.
  virtual bool groupQuery(uint32_t periodMs);
};
