/*
 * Keeps the simulated devices, one SimSource per property (its lock, its subscribers and its count
 * of pending first updates), and the schedule of their steps. Placing a property adds a Due entry
 * to the arrivals under their own lock. `step` takes the arrivals over and drains due entries a
 * chunk at a time, by instant and then by order of adding. It steps each entry under its
 * property's lock through `stepOne`, passes the chunk's updates to `publish` and puts back the
 * entries due later. `recycle` returns delivered data sets for `dataOf` to refill.
 */
#include "SimDevices.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "SimGenerator.h"
#include "SimValue.h"
#include "kivData.h"

SimDevices::SimDevices() = default;

void SimDevices::addProperty(const std::string& device, const std::string& property, int64_t periodMs,
                             int64_t startMs) {
  place(device, property, SimProperty(periodMs, startMs));
}

// A replaced property keeps its address and source, so older Due entries still point at it and
// turn stale only by instant. A new one gets the next addition number, which orders it within its
// instant. The names' lock is held throughout; the property's lock only for the assignment.
void SimDevices::place(const std::string& device, const std::string& name, SimProperty&& property) {
  std::unique_lock<std::shared_mutex> names(m_NamesMutex);
  const SimModel::Found existing = m_Model.find(device, name);
  Due due{};
  if (existing.property != nullptr) {
    // Assigned in place under its lock: the stepping may hold it; entries of the schedule
    // keep pointing at a property of that name.
    SimSource* source = &m_Sources[existing.property];
    std::lock_guard<std::mutex> lock(source->mutex);
    *existing.property = std::move(property);
    due = {existing.property->nextDueMs(), existing.device, existing.property, source};
  } else {
    SimProperty& placed = m_Model.place(device, name, std::move(property));
    SimSource* source = &m_Sources[&placed];
    source->added = ++m_Added;
    due = {placed.nextDueMs(), m_Model.device(device), &placed, source};
  }
  std::lock_guard<std::mutex> arrivals(m_ArrivalsMutex);
  m_Arrivals.add(due.ms, due);
}

void SimDevices::addTag(const std::string& device, const std::string& property, const std::string& tag,
                        SimValue value, std::unique_ptr<SimGenerator> generator) {
  // A shared names lock suffices because no name changes; the property's own lock keeps the
  // stepping off its tags.
  std::shared_lock<std::shared_mutex> names(m_NamesMutex);
  const SimModel::Found found = m_Model.find(device, property);
  if (found.property == nullptr) throw std::invalid_argument("unknown property " + device + "$" + property);
  std::lock_guard<std::mutex> lock(m_Sources.at(found.property).mutex);
  found.property->addTag(tag, std::move(value), std::move(generator));
}

void SimDevices::merge(SimModel&& other) {
  // Made before any lock is taken: a model taken whole keeps its properties where they are.
  std::unordered_map<const SimProperty*, SimSource> sources;
  SimBuckets<Due> schedule;
  uint64_t added = 0;
  other.forEach([&](const std::string&, SimDevice& device, const std::string&, SimProperty& property) {
    SimSource* source = &sources[&property];
    source->added = ++added;
    schedule.add(property.nextDueMs(), {property.nextDueMs(), &device, &property, source});
  });
  {
    std::unique_lock<std::shared_mutex> names(m_NamesMutex);
    // When the model is taken whole, the sources, count and schedule built above become this
    // object's without being rebuilt.
    if (m_Model.takeWhole(std::move(other))) {
      // None was here, so none was added before.
      m_Sources = std::move(sources);
      m_Added = added;
      std::lock_guard<std::mutex> lock(m_ArrivalsMutex);
      m_Arrivals.merge(std::move(schedule));
      return;
    }
  }
  // Otherwise each property is placed one at a time, replacing any of the same name.
  other.forEach([this](const std::string& device, SimDevice&, const std::string& name,
                       SimProperty& property) { place(device, name, std::move(property)); });
}

SimDevices::Found SimDevices::find(const std::string& device, const std::string& property) {
  std::shared_lock<std::shared_mutex> names(m_NamesMutex);
  Found found;
  found.names = m_Model.find(device, property);
  // The source's address outlives the lock, since the map does not move its nodes.
  if (found.names.property != nullptr) found.source = &m_Sources.at(found.names.property);
  return found;
}

SimDevice* SimDevices::device(const std::string& name) {
  std::shared_lock<std::shared_mutex> names(m_NamesMutex);
  return m_Model.device(name);
}

size_t SimDevices::deviceCount() {
  std::shared_lock<std::shared_mutex> names(m_NamesMutex);
  return m_Model.deviceCount();
}

kivData SimDevices::values(const std::string& device, const std::string& property) {
  const Found found = find(device, property);
  if (found.source == nullptr) return kivData();
  std::unique_ptr<kivData> data;
  {
    std::lock_guard<std::mutex> lock(found.source->mutex);
    // The copy is made under the property's lock and returned after that lock is released.
    data.reset(found.names.property->data());
  }
  return *data;
}

void SimDevices::subscribe(const std::shared_ptr<SimHandle>& handle) {
  handle->subscribed = true;
  ++handle->subscription;
  handle->firstPending = true;
  // Dropped so that a value kept for an earlier subscription is never handed to this one.
  handle->firstData.reset();
  ++handle->source->firstsPending;
  auto& subscribers = handle->source->subscribers;
  // Subscribers stay sorted by handle id, so each step's updates go out in id order.
  const auto at =
      std::upper_bound(subscribers.begin(), subscribers.end(), handle->id,
                       [](uint64_t id, const std::shared_ptr<SimHandle>& each) { return id < each->id; });
  subscribers.insert(at, handle);
}

void SimDevices::unsubscribe(SimHandle& handle) {
  // A second call does nothing; takeFirst balances firstsPending for a first update never taken.
  if (!handle.subscribed) return;
  handle.subscribed = false;
  takeFirst(handle);
  auto& subscribers = handle.source->subscribers;
  subscribers.erase(
      std::remove_if(subscribers.begin(), subscribers.end(),
                     [&handle](const std::shared_ptr<SimHandle>& each) { return each.get() == &handle; }),
      subscribers.end());
}

SimHolds SimDevices::holds() {
  const SimHoldRecord::Taken arrivals = m_ArrivalHolds.take();
  const SimHoldRecord::Taken properties = m_PropertyHolds.take();
  SimHolds holds;
  holds.longestNs = std::max(arrivals.longestNs, properties.longestNs);
  holds.arrivalsNs = arrivals.totalNs;
  holds.propertiesNs = properties.totalNs;
  return holds;
}

void SimDevices::recycle(std::vector<SimUpdate>& delivered) {
  for (SimUpdate& update : delivered) {
    // For example, when three subscribers share one data set, the first two updates see counts 3
    // and 2 and just let go, and the third sees 1 and keeps it, unless a reader still holds a
    // copy.
    std::shared_ptr<const kivData> data = std::move(update.data);
    // Shared by the subscribers of one step: kept once, by the last update that holds it.
    if (data.use_count() == 1 && m_SpareData.size() < kChunk) {
      m_SpareData.push_back(std::const_pointer_cast<kivData>(std::move(data)));
    }
  }
  delivered.clear();
}

std::shared_ptr<const kivData> SimDevices::takeFirst(SimHandle& handle) {
  // Only the first call of a subscription decrements firstsPending; later ones return null.
  if (!handle.firstPending) return nullptr;
  handle.firstPending = false;
  --handle.source->firstsPending;
  return std::move(handle.firstData);
}

void SimDevices::keepFirsts(SimSource& source, const SimProperty& property) {
  std::shared_ptr<const kivData> data;
  for (const std::shared_ptr<SimHandle>& handle : source.subscribers) {
    // One data set is made lazily and shared by every waiting handle; a handle already given one
    // keeps it.
    if (!handle->firstPending || handle->firstData) continue;
    if (!data) data.reset(property.data());
    handle->firstData = data;
  }
}

std::shared_ptr<const kivData> SimDevices::dataOf(const SimProperty& property) {
  // Spares come only from recycle, at most kChunk of them.
  if (m_SpareData.empty()) {
    // With its count in one block.
    auto made = std::make_shared<kivData>();
    property.fill(*made);
    return made;
  }
  std::shared_ptr<kivData> reused = std::move(m_SpareData.back());
  m_SpareData.pop_back();
  property.refill(*reused);
  return reused;
}

void SimDevices::step(int64_t nowMs, int maxSteps, const DelayOf& delayOf, const Publish& publish) {
  std::vector<Due>& due = m_Due;
  std::vector<SimUpdate>& updates = m_Updates;
  {
    // Taken whole: the lock is held for no work that grows.
    SimBuckets<Due> arrived;
    {
      SimHoldRecord::Guard lock(m_ArrivalsMutex, m_ArrivalHolds);
      arrived.merge(std::move(m_Arrivals));
    }
    m_Schedule.merge(std::move(arrived));
  }
  // The instant whose entries were put in the order of adding; what a chunk puts back is due later.
  std::optional<int64_t> orderedMs;
  const auto addedFirst = [](const Due& a, const Due& b) { return a.source->added < b.source->added; };
  for (;;) {
    due.clear();
    // Each round takes at most kChunk due entries and sorts an instant's entries by addition once,
    // when the loop first reaches that instant.
    while (due.size() < kChunk && !m_Schedule.empty() && m_Schedule.firstMs() <= nowMs) {
      if (orderedMs != m_Schedule.firstMs()) {
        orderedMs = m_Schedule.firstMs();
        m_Schedule.orderFirst(addedFirst);
      }
      due.push_back(m_Schedule.takeFirst());
    }
    if (due.empty()) return;
    for (Due& each : due) stepOne(each, nowMs, maxSteps, delayOf, updates);
    if (!updates.empty()) publish(updates);
    for (const Due& each : due) {
      // Only entries due later return; stale ones, set to nowMs by stepOne, fall out here.
      if (each.ms > nowMs) m_Schedule.add(each.ms, each);
    }
  }
}

void SimDevices::stepOne(Due& due, int64_t nowMs, int maxSteps, const DelayOf& delayOf,
                         std::vector<SimUpdate>& updates) {
  SimHoldRecord::Guard lock(due.source->mutex, m_PropertyHolds);
  SimProperty& property = *due.property;
  if (property.nextDueMs() != due.ms) {
    // Stale: the property was replaced, or stepped already by another entry of this instant.
    due.ms = nowMs;
    return;
  }
  // The values from before this step go to subscribers still waiting for their first update; the
  // test skips a property that will not step now.
  if (due.source->firstsPending > 0 && property.nextDueMs() <= nowMs) keepFirsts(*due.source, property);
  // When this pass's updates are due; asked once, at the first of them.
  std::optional<int64_t> passDueMs;
  // For example, with period 100, next due 0, now 1000 and maxSteps 3, it steps at 0, 100 and 200,
  // then restarts after 1000 instead of catching up.
  for (int steps = 1; property.stepIfDue(nowMs); ++steps) {
    // A disconnected device, or one whose subscribers were not yet told it is connected, still
    // steps but produces no updates.
    if (due.device->connected && due.device->toldConnected) {
      std::shared_ptr<const kivData> data;
      for (const std::shared_ptr<SimHandle>& handle : due.source->subscribers) {
        // An on-change handle gets nothing when the version it last received is still current.
        if (handle->onChange && handle->lastVersion == property.version()) continue;
        handle->lastVersion = property.version();
        if (!data) data = dataOf(property);
        if (!passDueMs) passDueMs = nowMs + delayOf(*handle->deviceName);
        // Behind the subscription's first update, which may be due later (time moved on since the
        // pass began, or the delay shrank).
        handle->lastDueMs = std::max(*passDueMs, handle->lastDueMs);
        updates.push_back({handle, data, handle->lastDueMs, handle->subscription});
      }
    }
    if (steps == maxSteps) {
      property.restartAfter(nowMs);
      break;
    }
  }
  // Sets the entry's next instant, which step uses to put it back.
  due.ms = property.nextDueMs();
}
