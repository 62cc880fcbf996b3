#ifndef ZAVO_CLIENT_IQELDRIVER_H
#define ZAVO_CLIENT_IQELDRIVER_H

#include "ManMapper.h"
#include "ManVector.h"

class apm;
class iqelProp;
class qelContextFilt;

// What the client library asks of the driver. The library calls key, apms,
// filters and watchdog only inside qellib_apmCreate (the driver's main
// thread); pseudo on its own threads.
class iqelDriver {
 public:
  // The value of a configuration key kept for the library; null when none.
  virtual const char* key(const char* name) const = 0;
  // A new list (the caller's) of the access methods with that identifier.
  virtual pvector<apm*>* apms(int id) const = 0;
  // The named context filters; null until read.
  virtual pmapper<qelContextFilt*>* filters() const = 0;
  // Hands over a property the work procedure delivers and frees.
  virtual void pseudo(const iqelProp* prop) const = 0;
  // Registers a property whose access method is asked periodically.
  virtual void watchdog(const iqelProp* prop) const = 0;

 protected:
  virtual ~iqelDriver() = default;
};

#endif
