#ifndef HARNWICK_QELSTATISTICS_H
#define HARNWICK_QELSTATISTICS_H

#include "ManStat.h"

class qelHWService;

// One turn of the statistics thread at a time, so that the turns can run
// on a virtual clock without the thread.
class qelStatistics {
 public:
  // The period timer runs over cfgStatTime from the first turn.
  explicit qelStatistics(qelHWService& service);

  // Shows each service block whose period is due, in the order work
  // procedure, polling, sending, reply handling; once the timer's period has
  // elapsed and a device category is in the -m mask, every device. Takes
  // pvssLock device by device; the caller holds no lock.
  void turn();

 private:
  // Devices in creation order, each under pvssLock; stops once s_Exit is set.
  static void showDevices();

  qelHWService& m_Service;
  ManLogTimer m_Timer;
};

#endif
