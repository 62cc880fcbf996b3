// The platform's core: request handling, the delivery queue, connections and the
// manager's connection states, behind one mutex. Callbacks run without it held.
#include "Platform.hxx"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "Connections.hxx"
#include "DynVar.hxx"
#include "Manager.hxx"
#include "PlatformClock.hxx"
#include "PlatformHolds.hxx"
#include "RecordRing.hxx"
#include "ValueArchive.hxx"
#include "WaitForAnswer.hxx"

namespace {

// One answer or one hotlink waiting for a dispatch.
struct Delivery {
  uint64_t seq;
  int64_t dueMs;
  WaitForAnswer* target;  // answers
  bool owned;             // the platform deletes `target` after delivering
  std::unique_ptr<DpMsgAnswer> answer;
  HotLinkWaitForAnswer* hotlinkTarget;  // hotlinks
  std::unique_ptr<DpHLGroup> hotlink;
};

struct Core {
  std::mutex mutex;
  std::condition_variable wakeup;
  DpStore store;
  std::deque<Delivery> deliveries;  // in the order queued
  // How many of `deliveries` each answer object waits for, while it waits for any: one that
  // goes with none looks through none, and the table stays as small as the queue.
  std::unordered_map<const WaitForAnswer*, size_t> waiting;
  uint64_t nextSeq = 1;
  Connections connections;
  std::vector<WaitForAnswer*> ownedSilent;  // owned objects whose answer never comes
  std::vector<ForgottenAnswerObject> forgotten;
  std::vector<DpIdentifier> typeless;  // elements whose type request fails
  std::map<DpRequestKind, std::deque<DpReaction>> scripts;
  RecordRing<DpRequest> requests{Platform::MAX_RECORDED_REQUESTS};
  bool keepRequests = true;
  Platform::QueryAnswerer queryAnswerer;
  uint32_t archiveRowsPerTable = 0;
  ManagerState state = STATE_INIT;
  bool dataRequested = false;
  bool eventRequested = false;
  bool held = false;

  DpReaction nextReaction(DpRequestKind kind) {
    auto& queue = scripts[kind];
    if (queue.empty()) return DpReaction::deliver();
    DpReaction reaction = queue.front();
    queue.pop_front();
    return reaction;
  }

  static const WaitForAnswer* targetOf(const Delivery& delivery) {
    return delivery.hotlinkTarget ? delivery.hotlinkTarget : delivery.target;
  }

  void queue(Delivery delivery) {
    PlatformHolds::add(targetOf(delivery));
    ++waiting[targetOf(delivery)];
    deliveries.push_back(std::move(delivery));
  }

  // Takes out the deliveries waiting for `target` that `picked` picks, in one pass; how
  // many went.
  template <class Pick>
  size_t dropDeliveries(const WaitForAnswer* target, const Pick& picked) {
    const auto count = waiting.find(target);
    if (count == waiting.end()) return 0;
    const auto kept = std::remove_if(deliveries.begin(), deliveries.end(), picked);
    const auto dropped = static_cast<size_t>(deliveries.end() - kept);
    deliveries.erase(kept, deliveries.end());
    unqueued(count, dropped);
    return dropped;
  }

  void unqueued(std::unordered_map<const WaitForAnswer*, size_t>::iterator count, size_t taken) {
    PlatformHolds::remove(count->first, taken);
    count->second -= taken;
    if (count->second == 0) waiting.erase(count);
  }

  void queueAnswer(WaitForAnswer* target, bool owned, std::unique_ptr<DpMsgAnswer> answer, int64_t delayMs) {
    queue(Delivery{nextSeq++, PlatformClock::nowMs() + std::max<int64_t>(delayMs, 0), target, owned,
                   std::move(answer), nullptr, nullptr});
  }

  void queueHotlink(HotLinkWaitForAnswer* target, std::unique_ptr<DpHLGroup> group) {
    queue(Delivery{nextSeq++, PlatformClock::nowMs(), nullptr, false, nullptr, target, std::move(group)});
    wakeup.notify_all();
  }

  // One hotlink per connection that holds one of the changed elements.
  void queueHotlinks(const std::vector<DpIdentifier>& changed) {
    for (const Connections::Connection* connection : connections.touchedBy(changed)) {
      auto group = std::make_unique<DpHLGroup>();
      for (const DpIdentifier& id : connection->ids) group->appendItem(id, store.read(id).get());
      queueHotlink(connection->target, std::move(group));
    }
  }

  // The set of a list of pairs, all or nothing: an error group, or the values
  // written, hotlinks queued and an empty group.
  void applySet(const DpRequest& request, const TimeVar& sourceTime, DpMsgAnswer& answer) {
    const auto refused = [&answer](DpWriteResult result) {
      answer.appendGroup(AnswerGroup(ErrClass(result, DpStore::writeResultText(result))));
    };
    // A list is checked whole before its first write; each write checks its own pair.
    const size_t count = request.ids.size();
    for (size_t i = 0; count > 1 && i < count; ++i) {
      const DpWriteResult result = store.check(request.ids[i], *request.values[i]);
      if (result != DP_WRITE_OK) return refused(result);
    }
    for (size_t i = 0; i < count; ++i) {
      // The store keeps the value as recorded: neither changes it.
      const DpWriteResult result = store.write(request.ids[i], request.values[i], sourceTime);
      if (result != DP_WRITE_OK) return refused(result);
    }
    queueHotlinks(request.ids);
    answer.appendGroup();
  }

  void advanceConnection() {
    if (held) return;
    if (state == STATE_INIT && dataRequested) {
      state = STATE_ADJUST;
    } else if (state == STATE_ADJUST && eventRequested) {
      state = STATE_RUNNING;
    }
  }

  int64_t earliestDue() const {
    int64_t earliest = INT64_MAX;
    for (const Delivery& delivery : deliveries) earliest = std::min(earliest, delivery.dueMs);
    return earliest;
  }

  // Delivers, one at a time and unlocked, what is due and was queued before the
  // call: callbacks that cause new answers or hotlinks leave them to the next
  // dispatch, and objects deleted by a callback are no longer in the queue.
  size_t deliverDue(std::unique_lock<std::mutex>& lock) {
    const uint64_t last = nextSeq - 1;
    size_t count = 0;
    while (true) {
      const int64_t now = PlatformClock::nowMs();
      const auto due = std::find_if(deliveries.begin(), deliveries.end(), [&](const Delivery& delivery) {
        return delivery.seq <= last && delivery.dueMs <= now;
      });
      if (due == deliveries.end()) break;
      Delivery delivery = std::move(*due);
      deliveries.erase(due);
      unqueued(waiting.find(targetOf(delivery)), 1);
      lock.unlock();
      ++count;
      try {
        deliver(delivery);
      } catch (...) {
        lock.lock();
        throw;
      }
      lock.lock();
    }
    return count;
  }

  static void deliver(Delivery& delivery) {
    if (delivery.hotlinkTarget) {
      const DpMsg message(DP_MSG_COMPLEX_VC);
      delivery.hotlinkTarget->hotLinkCallBack(message, *delivery.hotlink);
      return;
    }
    const std::unique_ptr<WaitForAnswer> owned(delivery.owned ? delivery.target : nullptr);
    delivery.target->callBack(*delivery.answer);
  }
};

Core& core() {
  // Never destroyed: answer objects of static lifetime may still forget themselves.
  static Core* instance = new Core;
  return *instance;
}

// The common road of a request: record it, take its scripted reaction, carry it out
// and queue its answer. `carry(core, request, answer)` carries out a delivered request.
template <class Carry>
bool request(DpRequest record, DpMsgType answerOn, WaitForAnswer* wait, bool del, const Carry& carry) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  const DpReaction reaction = c.nextReaction(record.kind);
  const bool accepted = reaction.kind != DpReaction::Refuse;
  record.accepted = accepted;
  const DpRequest* made = &record;
  if (c.keepRequests) {
    c.requests.add(std::move(record));
    made = &c.requests.newest();
  }
  if (!accepted) return false;
  auto answer = std::make_unique<DpMsgAnswer>(answerOn);
  if (reaction.kind == DpReaction::Error) {
    answer->appendGroup(AnswerGroup(ErrClass(reaction.errorCode, reaction.errorText)));
  } else if (reaction.kind == DpReaction::Answer) {
    reaction.build(*made, *answer);
  } else {
    carry(c, *made, *answer);
  }
  if (!wait) return true;
  if (reaction.kind == DpReaction::Silence) {
    if (del) {
      c.ownedSilent.push_back(wait);
      PlatformHolds::add(wait);
    }
    return true;
  }
  c.queueAnswer(wait, del, std::move(answer), reaction.delayMs);
  c.wakeup.notify_all();
  return true;
}

std::vector<DpIdentifier> idsOf(const DpIdentList& list) {
  std::vector<DpIdentifier> ids;
  for (uint32_t i = 0; i < list.getNumberOfItems(); ++i) ids.push_back(*list.getAt(i));
  return ids;
}

bool setRequest(DpRequest record, WaitForAnswer* wait, bool del) {
  const TimeVar sourceTime = record.timed ? record.sourceTime : PlatformClock::now();
  return request(std::move(record), DP_MSG_COMPLEX_VC, wait, del,
                 [&sourceTime](Core& c, const DpRequest& made, DpMsgAnswer& answer) {
                   c.applySet(made, sourceTime, answer);
                 });
}

DpRequest setRecord(const DpIdentifier& id, const Variable& value) {
  DpRequest record(DpRequestKind::Set, {id});
  record.values.emplace_back(value.clone());
  return record;
}

}  // namespace

DpStore& Platform::store() {
  return core().store;
}

void Platform::reset() {
  Core& c = core();
  std::vector<std::unique_ptr<WaitForAnswer>> owned;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    for (Delivery& delivery : c.deliveries) {
      PlatformHolds::remove(Core::targetOf(delivery));
      if (delivery.owned) owned.emplace_back(delivery.target);
    }
    for (WaitForAnswer* target : c.ownedSilent) owned.emplace_back(target);
    c.deliveries.clear();
    c.waiting.clear();
    c.ownedSilent.clear();
    c.forgotten.clear();
    c.typeless.clear();
    c.connections.clear();
    c.scripts.clear();
    c.requests.clear();
    c.keepRequests = true;
    c.store.clear();
    c.queryAnswerer = nullptr;
    c.archiveRowsPerTable = 0;
    c.state = STATE_INIT;
    c.dataRequested = c.eventRequested = c.held = false;
  }
  Manager::setExitHandler(nullptr);
  // `owned` deletes the objects here, unlocked: their destructors call `forget`.
}

void Platform::script(DpRequestKind kind, const DpReaction& reaction) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.scripts[kind].push_back(reaction);
}

void Platform::writeAsOtherManager(const char* name, const Variable& value) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  DpIdentifier id;
  if (!c.store.getId(name, id)) throw std::invalid_argument(std::string("unknown element '") + name + "'");
  const DpWriteResult result = c.store.write(id, value, PlatformClock::now());
  if (result != DP_WRITE_OK) {
    throw std::invalid_argument(std::string(name) + ": " + DpStore::writeResultText(result));
  }
  c.queueHotlinks({id});
}

std::unique_ptr<Variable> Platform::readAsOtherManager(const char* name) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.store.read(name);
}

void Platform::setStatus(const DpIdentifier& id, uint64_t bits) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.store.setStatus(id, bits);
}

void Platform::injectHotlink(HotLinkWaitForAnswer* target, DpHLGroup group) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.connections.isConnected(target)) {
    throw std::invalid_argument("hotlink for an answer object without connection");
  }
  c.queueHotlink(target, std::make_unique<DpHLGroup>(std::move(group)));
}

std::vector<DpRequest> Platform::requests() {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.requests.inOrder();
}

std::vector<std::shared_ptr<const Variable>> Platform::valuesSet(const DpIdentifier& id) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  std::vector<std::shared_ptr<const Variable>> values;
  c.requests.visit([&id, &values](const DpRequest& request) {
    if (request.kind != DpRequestKind::Set || !request.accepted) return;
    for (size_t i = 0; i < request.ids.size() && i < request.values.size(); ++i) {
      if (DpStore::sameElement(request.ids[i], id)) values.push_back(request.values[i]);
    }
  });
  return values;
}

void Platform::clearRequests() {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.requests.clear();
}

void Platform::keepRequests(bool keep) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.keepRequests = keep;
}

void Platform::keepArchive(bool keep) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.store.keepArchive(keep);
}

size_t Platform::pendingDeliveries() {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.deliveries.size();
}

void Platform::setQueryAnswerer(QueryAnswerer answerer) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.queryAnswerer = std::move(answerer);
}

void Platform::setArchiveRowsPerTable(uint32_t rows) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.archiveRowsPerTable = rows;
}

void Platform::holdConnection(bool held) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.held = held;
}

void Platform::failElementType(const char* name) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  DpIdentifier id;
  if (!c.store.getId(name, id)) throw std::invalid_argument(std::string("unknown element '") + name + "'");
  c.typeless.push_back(id);
}

void Platform::forget(const WaitForAnswer* target) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!PlatformHolds::any(target)) return;
  const size_t dropped = c.dropDeliveries(
      target, [target](const Delivery& delivery) { return Core::targetOf(delivery) == target; });
  const bool connected = c.connections.endAll(target);
  auto& silent = c.ownedSilent;
  silent.erase(std::remove(silent.begin(), silent.end(), target), silent.end());
  if (dropped > 0 || connected) c.forgotten.push_back(ForgottenAnswerObject{target, dropped, connected});
}

std::vector<ForgottenAnswerObject> Platform::forgottenAnswerObjects() {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.forgotten;
}

bool Manager::connectToData(uint32_t, DpIdentList*, int32_t) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.dataRequested = true;
  return true;
}

bool Manager::connectToEvent(int32_t) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.eventRequested = true;
  return true;
}

ManagerState Manager::getManagerState() {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.state;
}

void Manager::dispatch(int32_t seconds, int32_t microseconds) {
  Core& c = core();
  const int64_t waitMs = std::max<int64_t>(0, int64_t{seconds} * 1000 + microseconds / 1000);
  std::unique_lock<std::mutex> lock(c.mutex);
  c.advanceConnection();
  if (c.deliverDue(lock) > 0) return;
  const int64_t deadline = PlatformClock::nowMs() + waitMs;
  if (PlatformClock::isVirtual()) {
    const int64_t until = std::min(deadline, c.earliestDue());
    PlatformClock::advance(until - PlatformClock::nowMs());
  } else {
    for (int64_t now = PlatformClock::nowMs(); now < deadline && c.earliestDue() > now;
         now = PlatformClock::nowMs()) {
      c.wakeup.wait_for(lock, std::chrono::milliseconds(std::min(deadline, c.earliestDue()) - now));
    }
  }
  c.deliverDue(lock);
}

bool Manager::getId(const char* name, DpIdentifier& id) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.store.getId(name, id);
}

bool Manager::getName(const DpIdentifier& id, CharString& name) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.store.getName(id, name);
}

bool Manager::getName(const CharString& alias, CharString& name) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.store.getAliasName(alias, name);
}

CharString Manager::dpGetFormat(const DpIdentifier& id) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.store.getFormat(id);
}

bool Manager::getElementType(const DpIdentifier& id, DpElementType& type) {
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  const bool failing = std::any_of(c.typeless.begin(), c.typeless.end(), [&id](const DpIdentifier& other) {
    return DpStore::sameElement(id, other);
  });
  return !failing && c.store.getElementType(id, type);
}

bool Manager::isArray(const DpIdentifier& id) {
  DpElementType type;
  return getElementType(id, type) && type >= DPELEMENT_CHARARRAY && type <= DPELEMENT_TIMEARRAY;
}

uint32_t Manager::getNumberOfSons(const DpIdentifier& id) {
  if (!isArray(id)) return 0;
  Core& c = core();
  std::lock_guard<std::mutex> lock(c.mutex);
  const auto value = c.store.read(id);
  const auto* list = dynamic_cast<const DynVar*>(value.get());
  return list ? list->getNumberOfItems() : 0;
}

bool Manager::dpGet(const DpIdentList& ids, const ManagerIdentifier&, WaitForAnswer* wait, bool del) {
  DpRequest record(DpRequestKind::Get, idsOf(ids));
  return request(std::move(record), DP_MSG_SIMPLE_REQUEST, wait, del,
                 [](Core& c, const DpRequest& made, DpMsgAnswer& answer) {
                   for (const DpIdentifier& id : made.ids) {
                     const auto value = c.store.read(id);
                     if (!value) {
                       answer.appendGroup(AnswerGroup(
                           ErrClass(DP_WRITE_NO_ELEMENT, DpStore::writeResultText(DP_WRITE_NO_ELEMENT))));
                       continue;
                     }
                     answer.appendGroup().appendItem(id, value.get());
                   }
                 });
}

bool Manager::dpGet(const DpIdentifier& id, const ManagerIdentifier& to, WaitForAnswer* wait, bool del) {
  DpIdentList ids;
  ids.append(id);
  return dpGet(ids, to, wait, del);
}

bool Manager::dpSet(const DpIdentifier& id, const Variable& value, const ManagerIdentifier&,
                    WaitForAnswer* wait, bool del) {
  return setRequest(setRecord(id, value), wait, del);
}

bool Manager::dpSet(const DpIdValueList& values, const ManagerIdentifier&, WaitForAnswer* wait, bool del) {
  DpRequest record(DpRequestKind::Set);
  for (uint32_t i = 0; i < values.getNumberOfItems(); ++i) {
    record.ids.push_back(*values.getIdAt(i));
    record.values.emplace_back(values.getValueAt(i)->clone());
  }
  return setRequest(std::move(record), wait, del);
}

bool Manager::dpSetTimed(const TimeVar& sourceTime, const DpIdentifier& id, const Variable& value,
                         const ManagerIdentifier&, WaitForAnswer* wait, bool del) {
  DpRequest record = setRecord(id, value);
  record.timed = true;
  record.sourceTime = sourceTime;
  return setRequest(std::move(record), wait, del);
}

bool Manager::dpConnect(const DpIdentList& ids, const ManagerIdentifier&, HotLinkWaitForAnswer* wait,
                        bool answerWithValues) {
  DpRequest record(DpRequestKind::Connect, idsOf(ids));
  return request(
      std::move(record), DP_MSG_CONNECT, wait, false,
      [wait, answerWithValues](Core& c, const DpRequest& made, DpMsgAnswer& answer) {
        const std::vector<DpIdentifier>& connected = made.ids;
        std::vector<std::unique_ptr<Variable>> values;
        for (const DpIdentifier& id : connected) {
          values.push_back(c.store.read(id));
          if (!values.back()) {
            answer.appendGroup(
                AnswerGroup(ErrClass(DP_WRITE_NO_ELEMENT, DpStore::writeResultText(DP_WRITE_NO_ELEMENT))));
            return;
          }
        }
        if (wait) c.connections.connect(wait, connected);
        AnswerGroup& group = answer.appendGroup();
        if (!answerWithValues) return;
        for (size_t i = 0; i < connected.size(); ++i) group.appendItem(connected[i], values[i].get());
      });
}

bool Manager::dpDisconnect(const DpIdentList& ids, HotLinkWaitForAnswer* wait, const ManagerIdentifier&) {
  DpRequest record(DpRequestKind::Disconnect, idsOf(ids));
  return request(
      std::move(record), DP_MSG_DISCONNECT, nullptr, false,
      [wait](Core& c, const DpRequest& made, DpMsgAnswer&) {
        c.connections.disconnect(wait, made.ids);
        if (c.connections.isConnected(wait)) return;
        c.dropDeliveries(wait, [wait](const Delivery& delivery) { return delivery.hotlinkTarget == wait; });
      });
}

bool Manager::dpQuery(const CharString& query, WaitForAnswer* wait, bool del) {
  DpRequest record(DpRequestKind::Query);
  record.query = query;
  return request(std::move(record), DP_MSG_FILTER_REQUEST, wait, del,
                 [](Core& c, const DpRequest& made, DpMsgAnswer& answer) {
                   if (c.queryAnswerer) {
                     c.queryAnswerer(made.query, answer);
                   } else {
                     ValueArchive::answer(c.store, made.query, c.archiveRowsPerTable, answer);
                   }
                 });
}
