#ifndef HARNWICK_QELSUBSCRIBER_H
#define HARNWICK_QELSUBSCRIBER_H

class qelConn;
class qelHWService;

// The work of the subscriber thread, one turn at a time, so that the turns
// can run on a virtual clock without the thread: it opens the connections'
// handles, hands the library their contexts and starts and ends their
// subscriptions; a failing connection is retried with a doubling period and
// its values are invalidated. Never holds pvssLock across a library call.
class qelSubscriber {
 public:
  explicit qelSubscriber(qelHWService& service) : m_Service(service) {}

  // The subscription pass, then the unsubscription pass; each stops once
  // s_Exit is set. The caller holds no lock.
  void turn();

 private:
  // What becomes of a connection after an attempt.
  enum class Outcome { Done, Retry, Dropped };

  void subscriptions();
  void unsubscriptions();
  Outcome attempt(qelConn& conn);
  // The library failed: both error rows, a longer period, the values invalid.
  static void failed(qelConn& conn);

  qelHWService& m_Service;
};

#endif
