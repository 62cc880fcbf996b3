#ifndef HARNWICK_QELHWSERVICE_H
#define HARNWICK_QELHWSERVICE_H

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "HWService.hxx"
#include "ManStat.h"
#include "ManThread.h"
#include "rbacToken.h"

class kivKivService;
struct dpeIntern;

// The driver's hardware service: opens the middleware service, starts and
// stops the worker threads and owns the statistics blocks.
class qelHWService : public HWService {
 public:
  using Thread = ManThread<void*>;

  qelHWService();
  ~qelHWService() override;

  bool initialize(int argc, char* argv[]) override;
  bool start() override;
  void stop() override;
  // A later value (owned) of a connected internal element: the debug options
  // or the redundancy state; an identifier of no element only frees it.
  void hotLink2Internal(const DpIdentifier& dpId, Variable* value) override;
  // The driver follows the redundancy state through its redundancy element.
  void notifyDisableCommands(uint32_t value) override;
  // One turn of the main loop: received properties to the platform, or, when
  // none wait, set results, pseudo deliveries, the watchdog pass and the
  // heartbeat. Main thread.
  void workProc() override;
  // Queue the connection of a registered input address, or every connection
  // the -qf filter admits, for the querier. Main thread.
  void singleQuery(HWObject* objPtr) override;
  void generalQuery(const DpIdentifier& dpId, const Variable* value) override;
  // Queues the converted output value as a one-tag property on its address's
  // connection, for the sender; false for an address the driver does not
  // know or a buffer that cannot hold the value. Main thread.
  bool writeData(HWObject* objPtr) override;
  // Has the framework convert and send the value; warns when it refuses.
  static void toDp(HWObject* data, HWObject* address, const char* hwRef);

  // Keeps the work procedure and the sender still for cfgWPLockTime ms from now.
  void lockWorkProc();
  bool isWorkProcLocked() const;

  // Updates and gives the range state of the receive queue (false: overflow),
  // logging each change it sees. Without an element the caller holds kivLock
  // (the receive path); with the zavo_QueueOverflow element (the work
  // procedure) it takes kivLock and then writes the element when the state
  // differs from what the element last got.
  bool recvInrange(dpeIntern* element);

  // Thread bodies; each thread's first argument is the service.
  static void kivSubscriber(Thread* thread);
  static void kivSender(Thread* thread);
  static void kivQuerier(Thread* thread);
  static void kivStatistics(Thread* thread);
  // Arguments: the address of m_kivService, of m_Rbac, the application name
  // and the address of the test-servers flag.
  static void rbacToken(Thread* thread);
  static void rbacUserToken(Thread* thread);

  std::unique_ptr<ManLog> m_stWorkProc;
  std::unique_ptr<ManLog> m_stPoller;
  std::unique_ptr<ManLog> m_stSender;
  std::unique_ptr<ManLog> m_stHandleReply;
  std::atomic<bool> m_RecvInrange{true};
  // The last lockWorkProc on the steady clock (steadyTimeMs); 0: never.
  std::atomic<int64_t> m_ServiceLocked{0};
  kivKivService* m_kivService = nullptr;
  // The application's token; the member function rbacToken hides the class name.
  ::rbacToken m_Rbac;
  Thread m_thrKivSubscriber;
  Thread m_thrKivSender;
  Thread m_thrKivQuerier;
  Thread m_thrRbacToken;
  Thread m_thrRbacUserToken;
  Thread m_thrKivStatistics;
  // What zavo_QueueOverflow was last set to; main thread only.
  bool m_OverflowWritten = false;

 private:
  // The range state by the length of theReceiver; under kivLock.
  bool updateRange();
  // Warns when cfgMaxRecvSz is below four properties per connection.
  static void warnReceiveBound();
  void makeBlocks();
  // Starts the application-token thread, waits until the token is there and
  // starts the user-token thread; false when a thread cannot start or the
  // driver stops meanwhile.
  bool startTokenThreads();
  // Starts the four middleware threads.
  bool startWorkers();
  // Starts the thread; reports to the error handler when it cannot.
  static bool launch(Thread& thread, Thread::RunFunction body, int argc, void** argv);
  // Every thread of the service with the name `stop` gives it.
  struct NamedThread {
    Thread& thread;
    const char* name;
  };
  std::array<NamedThread, 6> threads();
  // Sets s_Exit and wakes every thread that waits.
  static void askThreadsToEnd();
  // Stops and joins every thread started and releases the application token,
  // after a start that failed half-way.
  void endStarted();
  void writeStartValues();
  void idleTurn(int64_t now);
  void receivingTurn(int n, int64_t start);
  // Every queued set result into zavo_KivSetMess, oldest first.
  static void writeSetResults();
  // The manager number into drv_Num once its period has elapsed.
  static void heartbeat();
};

// When the watchdog pass last ran, on the steady clock (steadyTimeMs); 0: never. Main thread.
extern int64_t wp_WatchdogLast;

// The installed service; null until `install_HWService`.
extern qelHWService* theService;

#endif
