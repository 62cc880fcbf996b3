// Stand-in for the platform's manager: the base class of a manager program and its
// calls to the data and event managers.
//
// All requests go to the in-process datapoint store (DpStore.hxx). Requests are
// answered, and value changes reach connected answer objects as hotlinks, only inside
// `dispatch`, on the thread that calls it; the sets themselves take effect in the
// store at once. Tests script the answers (delays, refusals, errors, silence) and
// write elements as another manager would through Platform.hxx.
//
// Ownership of answer objects:
// - get, set, timed set and query with `del` true: the platform owns the object from
//   a successful call on and deletes it after delivering the answer (or at reset, when
//   no answer comes). With `del` false the caller keeps it and must keep it alive
//   until the answer has come.
// - A refused call (result false) never takes the object: the caller keeps it.
// - `dpConnect` never takes its object: the caller keeps it, and it receives the
//   connect answer and the hotlinks until `dpDisconnect` or its deletion.
//
// Answers: a get answers one group per identifier (an error group for an identifier
// the store does not know); a set, timed set or connect answers one group (with an
// error when nothing was done). A hotlink carries every identifier of the connection
// with its current value, once per set that changed one of them.
//
// Single-threaded by design (one thread drives the platform); calls from other
// threads are safe but their answers still arrive in the dispatching thread.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>

#include "DpElementType.hxx"
#include "DpIdValueList.hxx"
#include "DpIdentList.hxx"
#include "ManagerIdentifier.hxx"
#include "TimeVar.hxx"
#include "WaitForAnswer.hxx"

// Connection states of the manager: STATE_INIT until the data manager has accepted
// it, STATE_ADJUST until the event manager has, then STATE_RUNNING. Each step happens
// in the first dispatch after the connect call.
enum ManagerState : int32_t { STATE_INIT = 1, STATE_ADJUST = 2, STATE_RUNNING = 3 };

class Manager {
 public:
  // Registers the object as the process's manager (the one `sigHdl` calls).
  explicit Manager(const ManagerIdentifier& id);
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;
  virtual ~Manager();

  const ManagerIdentifier& getMyManagerId() const { return id_; }

  // The platform's reaction to a signal: SIGINT and SIGTERM end the process through
  // `exit(0)`; other signals are ignored.
  virtual void signalHandler(int sig);
  // Signal entry to install with signal(): calls the manager object's signalHandler.
  // Without a manager object SIGINT, SIGTERM and the fault signals (SIGABRT, SIGILL,
  // SIGFPE, SIGSEGV, SIGBUS) end the process by their default action; other signals
  // are ignored.
  static void sigHdl(int sig);

  // The platform's orderly process exit. Tests replace it (`setExitHandler`); a
  // replacement may throw to leave the caller, or return, and then so does `exit`.
  static void exit(int code);
  using ExitHandler = std::function<void(int code)>;
  // An empty handler restores the real exit.
  static void setExitHandler(ExitHandler handler);

  static inline constexpr ManagerIdentifier eventId{EVENT_MAN, 0};

  // `flags` and `options` are accepted and not used; `configs` may be null.
  static bool connectToData(uint32_t flags, DpIdentList* configs = nullptr, int32_t options = 0);
  static bool connectToEvent(int32_t options = 0);
  static ManagerState getManagerState();

  // Delivers the answers and hotlinks that are due, or waits up to the given time for
  // the first to become due (with the virtual clock: moves it on instead).
  static void dispatch(int32_t seconds, int32_t microseconds);

  // Names resolve through the datapoint store (see DpStore.hxx).
  static bool getId(const char* name, DpIdentifier& id);
  static bool getName(const DpIdentifier& id, CharString& name);
  // The element name that `alias` stands for.
  static bool getName(const CharString& alias, CharString& name);
  static bool getElementType(const DpIdentifier& id, DpElementType& type);
  // True for an element of an array type (CHARARRAY ... TIMEARRAY).
  static bool isArray(const DpIdentifier& id);
  // The items of an array element's current value; 0 for any other identifier (the
  // store keeps an array as one element holding a list, not as son elements).
  static uint32_t getNumberOfSons(const DpIdentifier& id);
  // The element's display format, as the store file gives it ("" when none).
  static CharString dpGetFormat(const DpIdentifier& id);

  static bool dpGet(const DpIdentList& ids, const ManagerIdentifier& to, WaitForAnswer* wait, bool del);
  static bool dpGet(const DpIdentifier& id, const ManagerIdentifier& to, WaitForAnswer* wait, bool del);
  // Without an answer object the set is answered by nobody.
  static bool dpSet(const DpIdentifier& id, const Variable& value, const ManagerIdentifier& to = eventId,
                    WaitForAnswer* wait = nullptr, bool del = false);
  static bool dpSet(const DpIdValueList& values, const ManagerIdentifier& to = eventId,
                    WaitForAnswer* wait = nullptr, bool del = false);
  static bool dpSetTimed(const TimeVar& sourceTime, const DpIdentifier& id, const Variable& value,
                         const ManagerIdentifier& to = eventId, WaitForAnswer* wait = nullptr,
                         bool del = false);
  // With `answerWithValues` the connect answer carries the current values.
  static bool dpConnect(const DpIdentList& ids, const ManagerIdentifier& to, HotLinkWaitForAnswer* wait,
                        bool answerWithValues);
  // Ends the connection of these identifiers to `wait`; nothing is answered.
  static bool dpDisconnect(const DpIdentList& ids, HotLinkWaitForAnswer* wait, const ManagerIdentifier& to);
  // The answer comes from the query answerer that a test installs, else from the
  // value archive (Platform.hxx, ValueArchive.hxx).
  static bool dpQuery(const CharString& query, WaitForAnswer* wait, bool del);

 private:
  ManagerIdentifier id_;
};
