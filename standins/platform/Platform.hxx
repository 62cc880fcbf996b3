// Controls of the platform stand-in for tests and the demo: the datapoint store, the
// scripted reactions to requests, writes as another manager, injected hotlinks, the
// record of requests and of forgotten answer objects, the query answerer, the value
// archive's table size, element type requests made to fail, and a reset.
//
// A reaction scripted for a request kind applies to the next request of that kind
// (first in, first out); an unscripted request is answered at the next dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "DpMsg.hxx"
#include "DpStore.hxx"

class HotLinkWaitForAnswer;
class WaitForAnswer;

enum class DpRequestKind { Get, Set, Connect, Disconnect, Query };

// One request as the system made it.
struct DpRequest {
  explicit DpRequest(DpRequestKind kind, std::vector<DpIdentifier> ids = {})
      : kind(kind), ids(std::move(ids)) {}

  DpRequestKind kind;
  std::vector<DpIdentifier> ids;
  std::vector<std::shared_ptr<const Variable>> values;  // sets: the values as sent
  bool timed = false;
  TimeVar sourceTime;  // timed sets
  CharString query;
  bool accepted = false;  // false when the call was refused
};

struct DpReaction {
  enum Kind { Deliver, Refuse, Error, Silence, Answer };

  // Fills the answer of a scripted `answer` from the request as recorded. It runs when
  // the request is made, with the platform locked, and must not call the platform.
  using AnswerBuilder = std::function<void(const DpRequest& request, DpMsgAnswer& answer)>;

  // Answer once `delayMs` have passed on the platform clock (0: at the next dispatch).
  static DpReaction deliver(int64_t delayMs = 0) {
    return DpReaction{Deliver, delayMs, 0, CharString(), nullptr};
  }
  // The call returns false and does nothing.
  static DpReaction refuse() { return DpReaction{Refuse, 0, 0, CharString(), nullptr}; }
  // The call does nothing and is answered with one group carrying this error.
  static DpReaction error(int32_t code, const CharString& text) {
    return DpReaction{Error, 0, code, text, nullptr};
  }
  // The call is carried out but never answered.
  static DpReaction silence() { return DpReaction{Silence, 0, 0, CharString(), nullptr}; }
  // The call does nothing (a connect connects nothing) and is answered, as `deliver`
  // would, with whatever `build` puts into an empty answer: any groups, items and
  // errors, or none at all.
  static DpReaction answer(AnswerBuilder build, int64_t delayMs = 0) {
    return DpReaction{Answer, delayMs, 0, CharString(), std::move(build)};
  }

  Kind kind;
  int64_t delayMs;
  int32_t errorCode;
  CharString errorText;
  AnswerBuilder build;
};

// An answer object deleted while the platform still held something for it, which
// the real platform would go on to call into.
struct ForgottenAnswerObject {
  const WaitForAnswer* object;  // only to tell the records apart: it is gone
  size_t droppedDeliveries;     // its answers and hotlinks that were still waiting
  bool connected;               // it still had a connection
};

class Platform {
 public:
  // The store is not guarded here: build it before other threads call in.
  static DpStore& store();

  // Back to a fresh platform: empty store, no scripts, no requests, no connections,
  // pending answers and hotlinks dropped (the objects the platform owns deleted), no
  // record of forgotten objects, manager state STATE_INIT, the real exit, no query
  // answerer, tables of any size, no failing element type request. The clock is left
  // as it is.
  static void reset();

  static void script(DpRequestKind kind, const DpReaction& reaction);

  // Writes an element as another manager would: the store changes at once (source
  // time: the platform clock), connected answer objects get their hotlinks at the
  // next dispatch. Throws std::invalid_argument for an unknown name or a value the
  // element does not take.
  static void writeAsOtherManager(const char* name, const Variable& value);
  // An element's value as another manager reads it, with the platform locked, so that a test
  // may look while a manager runs on its own thread; null for an unknown name.
  static std::unique_ptr<Variable> readAsOtherManager(const char* name);
  // Sets the status bits of an element (the driver framework's values carry them);
  // nothing for an unknown identifier.
  static void setStatus(const DpIdentifier& id, uint64_t bits);

  // Queues a hotlink of any content for a connected answer object, delivered at the
  // next dispatch like those of `writeAsOtherManager`. Throws std::invalid_argument
  // when `target` has no connection.
  static void injectHotlink(HotLinkWaitForAnswer* target, DpHLGroup group);

  // The requests made since the last reset or clear, oldest first: the newest
  // MAX_RECORDED_REQUESTS, so that a long run does not grow without end.
  static std::vector<DpRequest> requests();
  // The values of the recorded accepted sets that wrote the element of `id`, oldest first.
  static std::vector<std::shared_ptr<const Variable>> valuesSet(const DpIdentifier& id);
  static void clearRequests();
  // Whether requests are recorded: on, and again after `reset`; off only for a
  // benchmark of a manager's road, which is to measure the manager.
  static void keepRequests(bool keep);
  // Whether written values are archived (`DpStore::keepArchive`): on, and again after
  // `reset`; off for a manager's run whose archive nobody queries.
  static void keepArchive(bool keep);
  // Answers and hotlinks waiting for a dispatch.
  static size_t pendingDeliveries();

  // Fills the answer of a `Manager::dpQuery`; without one the value archive answers
  // (ValueArchive.hxx). It runs with the platform locked and must not call the platform.
  using QueryAnswerer = std::function<void(const CharString& query, DpMsgAnswer& answer)>;
  static void setQueryAnswerer(QueryAnswerer answerer);

  // The most rows of one table in the value archive's answers (0: no limit, the
  // default).
  static void setArchiveRowsPerTable(uint32_t rows);

  // While held, the manager's connection states do not advance.
  static void holdConnection(bool held);

  // `Manager::getElementType` fails for this element from now on, while `getId` still
  // resolves it. Throws std::invalid_argument for an unknown name.
  static void failElementType(const char* name);

  // Called by the answer objects' destructor: drops everything that refers to them,
  // and records the object when that was anything.
  static void forget(const WaitForAnswer* target);
  // The answer objects forgotten with something still held for them, oldest first.
  static std::vector<ForgottenAnswerObject> forgottenAnswerObjects();

  static constexpr size_t MAX_RECORDED_REQUESTS = 100000;

  // Error codes of the answers the stand-in makes itself.
  static constexpr int32_t ERROR_QUERY_UNREADABLE = 100;
  static constexpr int32_t ERROR_QUERY_UNKNOWN_ELEMENT = 101;
};
