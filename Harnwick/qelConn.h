#ifndef HARNWICK_QELCONN_H
#define HARNWICK_QELCONN_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CharString.hxx"
#include "ManClock.h"
#include "ManMapper.h"
#include "ManVector.h"
#include "qelLib.h"
#include "qelProp.h"
#include "qelQueueFront.h"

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
  // What isConnected compares, as one text: equal texts, equal connections.
  std::string identity() const;
  // Number of mappings of that object source type.
  int hasConnections(int obj_type) const;
  // True while the retry period since the last admitted attempt runs at
  // `now`; otherwise stamps the attempt with it and gives false. Steady clock.
  bool withinPeriod(int64_t now = steadyTimeMs());
  // When the retry period since the last admitted attempt ends; at once
  // before the first attempt.
  int64_t dueAt() const { return m_lastTrans + m_Period; }
  // Doubles the retry period, up to cfgMaxTime.
  void adjustPeriod();
  // Queues the connection for subscription; while an unsubscription of it
  // waits, also asks for a subscription after that one. Caller holds pvssLock.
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

  // Rows of the connection's and its device's blocks: send/receive errors,
  // data sent, data received, last connection and disconnection time (ms
  // since the epoch).
  void countErrors(double count) const;
  void countSent() const;
  void countReceived() const;
  void stampConnection(double now) const;
  void stampDisconnection(double now) const;

  // The key text when -f selects the connection; computed under pvssLock,
  // which the caller does not hold, as the main thread may replace the
  // acquisition object meanwhile.
  std::optional<CharString> lockedKey() const;
  // Puts a newly made acquisition object in place; the old one is freed, or
  // retired while a library call uses it. Takes pvssLock.
  void replaceAccess(apm* made);
  // A library call is about to use the acquisition object or the mappings:
  // until `unpin`, what is replaced or removed is retired, not freed.
  // Caller holds pvssLock.
  void pin() { ++m_InFlight; }
  // The call returned; the last one frees what was retired. Takes pvssLock.
  void unpin();

  // On a new, unregistered connection: fills it and a new mapping (then
  // `hw_obj`'s) from the address of `hw_obj`. The acquisition method's
  // identifier, or -1 for a refused address.
  int Mapper(const DpIdentifier& dpId, const PeriphAddr* confPtr, qelHWObject* hw_obj);
  // Registers this connection, or destroys it for the equal registered one,
  // and links the mapping to the one returned. Takes pvssLock.
  qelConn* newKivLink(mapHw2Kiv* mapper);
  // Unlinks and destroys the mapping once no element counts on it. Takes pvssLock.
  void rmKivLink(mapHw2Kiv* mapper);

  // Reads the connection synchronously onto the receive queue: the number of
  // tags of the property queued, 0 for none. Querier thread.
  int qelGetSync();
  // Asks the library for an asynchronous read. Querier thread.
  void qelGetAsync();
  // Moves the library's pseudo properties to the receive queue. Main thread.
  static void popPseudoReq();
  // Asks each watchdog property's access method whether it stays. Main thread.
  static void popWatchdogReq();

  // Queues a received property (ownership passes). Takes kivLock.
  static void pushRecv(qelProp* prop);
  // The oldest property of the connection at `req_id` of theReceiver (the
  // caller's); throws the integer 0 when there is none. Caller holds kivLock.
  static qelProp* popRecv(int req_id);
  // The subscriber is done with the entry at `pos` of theSubscr: its slot
  // stays, empty, until `compactSubscr`, so no other entry moves meanwhile.
  // Caller holds pvssLock.
  static void doneSubscr(int pos);
  // Drops the empty slots of theSubscr in one pass, keeping the order; with
  // none, moves nothing. Caller holds pvssLock.
  static void compactSubscr();
  // Whether an entry of theSubscr may be due at `now`: one was queued since
  // the last whole pass, or the earliest end of a retry period that pass
  // found has come. Caller holds pvssLock.
  static bool subscrDue(int64_t now);
  // A whole pass found no entry due before `due`. Caller holds pvssLock.
  static void subscrWaitUntil(int64_t due);
  // The first entry of theUnsubscr, or null. Caller holds pvssLock.
  static qelConn* nextUnsubscr();
  // The first entry of theUnsubscr leaves it, without moving the others; the
  // mapping its connection kept for the library goes once no entry of it
  // waits. Caller holds pvssLock.
  static void doneUnsubscr();
  // The mapping an unsubscription hands the library: the first one, or
  // while there is none the last one removed; null when no subscription was
  // made. Subscriber thread, holding pvssLock.
  const imapHw2Kiv* unsubscrMapping() const;
  // Queues a property to set (ownership passes). Takes kivLock.
  static void pushSend(qelProp* prop);
  // The next property to set (the caller's), or null. Takes kivLock.
  static qelProp* popSend();
  // Queues a copy of a set result. Takes pvssLock.
  static void pushSendResult(const char* result);
  // The oldest set result; throws the integer 0, with pvssLock released,
  // when there is none. Takes pvssLock.
  static CharString popSendResult();

  // The fields are ordered by size: the program keeps a connection per
  // address of a large installation.
  qelDev* m_qelDev;
  char* m_qelContext;
  apm* m_Apm;
  pmapper<imapHw2Kiv*> m_hwMaps;
  int64_t m_Period;
  // The last admitted attempt on the steady clock (steadyTimeMs); 0: never.
  int64_t m_lastTrans;
  pvector<qelProp*> m_Receiver;
  pvector<qelProp*> m_Sender;
  ManLog* m_stKivProp;
  bool m_Async;
  bool m_ReconnRequest;
  // The handle is open and the context step done; set by the subscriber,
  // read by the query hooks in place of the library's m_Handle.
  std::atomic<bool> m_Ready{false};
  // The subscriber has tried to open the handle; its thread only.
  bool m_OpenAttempted = false;
  // The library took a subscription that no unsubscription has ended yet;
  // the subscriber's thread only.
  bool m_Subscribed = false;
  // theConn's index holds the connection; set by the index, under pvssLock.
  bool m_Indexed = false;

 private:
  // Frees the mapping, or retires it while pinned. Caller holds pvssLock.
  void retire(imapHw2Kiv* mapping);
  // The acquisition method's identifier; -1 without one.
  int apmId() const;
  // The slot of the connection's last entry in theUnsubscr, or -1.
  int unsubscrSlot() const;

  // Library calls in flight; under pvssLock.
  int m_InFlight = 0;
  // Read positions of the receive and send lists; kivLock.
  qelQueueFront<qelProp> m_RecvFront;
  qelQueueFront<qelProp> m_SendFront;
  // Position of the connection's last entry in theSubscr, checked against
  // the slot before use; pvssLock.
  int m_SubscrAt = -1;
  std::vector<std::unique_ptr<imapHw2Kiv>> m_RetiredMaps;
  std::vector<std::unique_ptr<apm>> m_RetiredApms;
  // The last mapping removed from an asynchronous connection: the library
  // ends its subscription with it, so it stays until that call has run.
  std::unique_ptr<imapHw2Kiv> m_UnsubscrMap;
  // Position of the connection's last entry in theUnsubscr, counted from
  // the first entry it ever had, so that entries leaving at the front move
  // it not; checked against the slot before use; pvssLock.
  int64_t m_UnsubscrAt = -1;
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
// Connections to read, once per entry; kivLock.
extern pvector<qelConn*> theQuerier;
// Results of sets waiting for zavo_KivSetMess; pvssLock.
extern pvector<char*> theKivSetReply;

#endif
