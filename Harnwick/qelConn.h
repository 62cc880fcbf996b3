#ifndef HARNWICK_QELCONN_H
#define HARNWICK_QELCONN_H

#include <cstdint>

#include "CharString.hxx"
#include "ManMapper.h"
#include "ManVector.h"
#include "qelLib.h"
#include "qelProp.h"

class DpIdentifier;
class ManLog;
class PeriphAddr;
class kivData;
class mapHw2Kiv;
class qelDev;
class qelHWObject;

// One middleware connection of the driver: one property of one device,
// reached with one acquisition method, narrowed by a context and a cycle
// selector, with its own on-change choice. Every address naming the same
// device, property and options shares it through one mapping per tag.
//
// Locks: kivLock guards the receive and send lists, pvssLock the mappings.
// A registered connection is destroyed only at process end, after the
// driver's and the library's threads have stopped.
class qelConn : public qelHandler {
 public:
  // `use_monitorOn`: values come by subscription (else they are read).
  explicit qelConn(bool use_monitorOn);
  ~qelConn() override;

  bool isAsync() const { return m_Async; }
  // Device, "$", property and the options present (":" each, up to the last
  // present one); the access-control flag is never part of it.
  CharString toString(bool device, bool property) const;
  // The full identity text; throws the integer 0 unless `hasKey`.
  CharString toKey() const;
  // The address pattern of -f accepts the full identity text.
  bool hasKey() const;
  // A new data set of the context (the caller's), or null without context.
  // Throws ManException "unknown filter" or the context parser's text.
  kivData* hasContext() const;
  // Index of the equal registered connection in theConn, or -1. Caller holds pvssLock.
  int isConnected() const;
  // Number of mappings of that object source type.
  int hasConnections(int obj_type) const;
  // True while the retry period since the last admitted attempt runs;
  // otherwise stamps the attempt and gives false.
  bool withinPeriod();
  // Doubles the retry period, up to cfgMaxTime.
  void adjustPeriod();
  // Queues the connection for subscription. Caller holds pvssLock.
  void subscribe();
  // Queues the connection for unsubscription. Caller holds pvssLock.
  void unsubscribe(bool reconnect);
  // Queues a property that marks every mapped element invalid. Takes
  // pvssLock, then kivLock, never both; the caller holds neither.
  void invalidate();
  // Makes the statistics block of a connection being registered.
  void createStatistics();
  // (Re)makes the acquisition method `id` in place; a failure is told for
  // connections selected by -f and leaves the slot as the library left it.
  void createAccess(int id);

  // On a new, unregistered connection: fills it and a new mapping (then
  // `hw_obj`'s) from the address of `hw_obj`. The acquisition method's
  // identifier, or -1 for a refused address.
  int Mapper(const DpIdentifier& dpId, const PeriphAddr* confPtr, qelHWObject* hw_obj);
  // Registers this connection, or destroys it for the equal registered one,
  // and links the mapping to the one returned. Takes pvssLock.
  qelConn* newKivLink(mapHw2Kiv* mapper);
  // Unlinks and destroys the mapping once no element counts on it. Takes pvssLock.
  void rmKivLink(mapHw2Kiv* mapper);

  // Queues a received property (ownership passes). Takes kivLock.
  static void pushRecv(qelProp* prop);
  // The oldest property of the connection at `req_id` of theReceiver (the
  // caller's); throws the integer 0 when there is none. Caller holds kivLock.
  static qelProp* popRecv(int req_id);
  // Queues a property to set (ownership passes). Takes kivLock.
  static void pushSend(qelProp* prop);
  // The next property to set (the caller's), or null. Takes kivLock.
  static qelProp* popSend();
  // Queues a copy of a set result. Takes pvssLock.
  static void pushSendResult(const char* result);
  // The oldest set result; throws the integer 0, with pvssLock released,
  // when there is none. Takes pvssLock.
  static CharString popSendResult();

  qelDev* m_qelDev;
  char* m_qelContext;
  apm* m_Apm;
  pmapper<imapHw2Kiv*> m_hwMaps;
  bool m_Async;
  int64_t m_Period;
  int64_t m_lastTrans;
  bool m_ReconnRequest;
  pvector<qelProp*> m_Receiver;
  pvector<qelProp*> m_Sender;
  ManLog* m_stKivProp;

 private:
  // The acquisition method's identifier; -1 without one.
  int apmId() const;
};

// Every registered connection, owned; pvssLock.
extern pvector<qelConn*> theConn;
// One entry per received property waiting on its connection; kivLock.
extern pvector<qelConn*> theReceiver;
// One entry per property waiting to be set; kivLock.
extern pvector<qelConn*> theSender;
// Connections to subscribe and to unsubscribe; pvssLock.
extern pvector<qelConn*> theSubscr;
extern pvector<qelConn*> theUnsubscr;
// Results of sets waiting for zavo_KivSetMess; pvssLock.
extern pvector<char*> theKivSetReply;

#endif
