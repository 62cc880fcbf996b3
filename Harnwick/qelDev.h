#ifndef HARNWICK_QELDEV_H
#define HARNWICK_QELDEV_H

#include "ManMapper.h"

class ManLog;
class qelConn;

// The connections that use one middleware device, with the device's
// statistics block. Lives from its first registered connection to the end of
// the program.
class qelDev {
 public:
  explicit qelDev(const char* dev);
  qelDev(const qelDev&) = delete;
  qelDev& operator=(const qelDev&) = delete;
  virtual ~qelDev();

  // Once the device block is due, writes it, the blocks of the connections
  // selected by -f and those of their tags, as far as the -m mask asks.
  // Caller holds pvssLock and not the log lock.
  void show();

  // Registration order; the connections belong to theConn.
  pvector<qelConn*> m_Conn;
  ManLog* m_stKivDev;
};

// Every device under its name, in creation order; owning. Changed under pvssLock.
extern pmapper<qelDev*> theDev;

#endif
