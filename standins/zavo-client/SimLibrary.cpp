#include "SimLibrary.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "ManCommon.h"
#include "PlatformClock.hxx"
#include "Qel2Dpe.h"
#include "Resources.hxx"
#include "SimFile.h"
#include "SimReplies.h"
#include "SimRequest.h"
#include "iqelDriver.h"
#include "iqelProp.h"
#include "kivData.h"
#include "kivReplyHandler.h"
#include "qelHandler.h"

namespace {

// A set carries the user's token under this tag; the devices do not store it.
constexpr const char* kTokenTag = "_rbac.fullToken";
// Steps a property makes at most in one pass after a long pause.
constexpr int kMaxCatchUp = 100;

// Creation and destruction are locked; a call on the living library reads the pointer only.
std::mutex g_LibraryMutex;
std::atomic<SimLibrary*> g_Library{nullptr};
// Handle numbers never repeat, also across resets.
std::atomic<uint64_t> g_LastHandle{0};
std::atomic<uint64_t> g_LastAccess{0};

const char* orEmpty(const char* text) {
  return text != nullptr ? text : "";
}

// The property's tags from the entries of `tags`; entries that do not
// convert are left out.
void addTags(iqelProp& prop, const kivData& tags) {
  for (int i = 0; i < tags.size(); ++i) {
    const auto* entry = static_cast<const kivDataEntry*>(tags.elementAt(i));
    auto tag = std::make_unique<qelTag>(entry->tag());
    tag->data.type = entry->getValueType();
    try {
      qel::get(&tag->data, entry);
    } catch (const ManException&) {
      continue;
    }
    prop.kivTags.add(entry->tag(), tag.release());
  }
}

}  // namespace

SimLibrary& SimLibrary::instance() {
  if (SimLibrary* library = g_Library.load()) return *library;
  std::lock_guard<std::mutex> lock(g_LibraryMutex);
  if (g_Library.load() == nullptr) g_Library.store(new SimLibrary());
  return *g_Library.load();
}

SimLibrary* SimLibrary::existing() {
  return g_Library.load();
}

void SimLibrary::destroy() {
  SimLibrary* library = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_LibraryMutex);
    library = g_Library.exchange(nullptr);
  }
  if (library != nullptr) library->m_Gate.openAll();
  delete library;
}

SimLibrary::SimLibrary() : m_Engine([this](int64_t nowMs) { tick(nowMs); }) {}

void SimLibrary::stopAtExit() {
  // The state stays: handles destroyed later still find it.
  if (SimLibrary* library = existing()) library->m_Engine.stop();
}

void SimLibrary::init(iqelDriver* driver) {
  static std::once_flag registered;
  m_Driver = driver;
  m_Engine.start();
  // Registered after the driver's process-wide objects were made, so it runs
  // before they go.
  std::call_once(registered, [] { std::atexit(&SimLibrary::stopAtExit); });
}

kivKivService* SimLibrary::openService(const char* names, const char* testServer, CharString& info) {
  check("qelHandler::qelInit", nullptr, nullptr);
  const std::string text = "simulated Zavo service: servers '" + std::string(orEmpty(names)) +
                           "', test server '" + orEmpty(testServer) + "', " +
                           std::to_string(m_Devices.deviceCount()) + " devices";
  info = CharString(text.c_str());
  return &m_Service;
}

void SimLibrary::takeToken(const std::vector<signed char>& token) {
  record(TOKEN_OPERATION, nullptr, nullptr);
  m_Gate.pass(TOKEN_OPERATION, "");
  if (const auto refused = m_TokenFailures.take(TOKEN_OPERATION, "")) {
    if (refused->kind == SimTokenFailure::NoPermission) throw kivNoPermission(refused->text.c_str());
    throw kivInternalException(refused->text.c_str());
  }
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Token = token;
}

std::vector<signed char> SimLibrary::token() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Token;
}

void SimLibrary::open(qelHandler& handler) {
  check("qelHandler::qelHandle", handler.m_Device, handler.m_Property);
  const std::string deviceName = orEmpty(handler.m_Device);
  const std::string propertyName = orEmpty(handler.m_Property);
  const SimDevices::Found found = m_Devices.find(deviceName, propertyName);
  if (found.names.device == nullptr)
    throw qelHandlerExCrit(("qelHandle: unknown device " + deviceName).c_str());
  if (found.names.property == nullptr) {
    throw qelHandlerEx(("qelHandle: unknown property " + deviceName + "$" + propertyName).c_str());
  }
  const uint64_t id = ++g_LastHandle;
  auto deviceHandle = std::make_unique<kivDeviceHandle>(id);
  auto opened = std::make_shared<SimHandle>();
  opened->id = id;
  opened->deviceName = found.names.deviceName;
  opened->device = found.names.device;
  opened->propertyName = found.names.propertyName;
  opened->property = found.names.property;
  opened->source = found.source;
  opened->cycle = orEmpty(handler.m_Cycle);
  opened->reply = handler.m_Reply;
  opened->handle = deviceHandle.get();
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handles.emplace_hint(m_Handles.end(), id, std::move(opened));
  }
  handler.m_Handle = deviceHandle.release();
}

void SimLibrary::close(uint64_t id) {
  std::shared_ptr<SimHandle> closed;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Handles.find(id);
    if (found == m_Handles.end()) return;
    closed = std::move(found->second);
    m_Handles.erase(found);
  }
  // Its deliveries look at `open` after the engine marked them running: one
  // that saw it still open is waited for.
  closed->open = false;
  {
    std::lock_guard<std::mutex> lock(closed->source->mutex);
    m_Devices.unsubscribe(*closed);
  }
  m_Engine.forget(id);
}

void SimLibrary::setSync(const qelHandler& handler, const kivData& request) {
  check("qelHandler::qelSetSync", handler.m_Device, handler.m_Property);
  const std::shared_ptr<SimHandle> handle = handleOf(handler);
  recordSet(*handle, false, request);
  checkConnected(*handle, "qelSetSync");
  std::string refused;
  {
    std::lock_guard<std::mutex> lock(handle->source->mutex);
    refused = handle->property->set(request, kTokenTag);
  }
  if (!refused.empty()) throw qelHandlerEx(("qelSetSync: " + refused).c_str());
}

void SimLibrary::setAsync(const qelHandler& handler, const kivData& request) {
  check("qelHandler::qelSetAsync", handler.m_Device, handler.m_Property);
  auto copy = std::make_shared<const kivData>(request);
  std::shared_ptr<SimHandle> handle = handleOf(handler);
  recordSet(*handle, true, request);
  const int64_t delayMs = m_Scripts.delayOf(*handle->deviceName);
  post(std::move(handle), delayMs, [this, copy](SimHandle& target) {
    return replyOf(target, target.device->connected, [&copy](SimProperty& property) {
      const std::string refused = property.set(*copy, kTokenTag);
      if (!refused.empty()) return failure(SimReplyFailure::BadParameter, "qelSetAsync: " + refused);
      return Delivery{"kivReplyHandler::done", [](kivReplyHandler& reply, const kivRequest& request,
                                                  const Delivery&) { reply.done(request); }};
    });
  });
}

void SimLibrary::monitorOn(const qelHandler& handler) {
  check("apm::monitorOn", handler.m_Device, handler.m_Property);
  const std::shared_ptr<SimHandle> handle = handleOf(handler);
  const int64_t delayMs = m_Scripts.delayOf(*handle->deviceName);
  // Subscribed and its first update posted under the property's lock: the
  // updates of the steps after it are posted after it, and due no earlier.
  std::lock_guard<std::mutex> lock(handle->source->mutex);
  if (handle->subscribed || !handle->open) return;
  m_Devices.subscribe(handle);
  handle->onChange = handler.m_OnChange;
  // The first update brings the value the device has now, the reply delay later: read then,
  // unless a step kept it before. The device answers it as it is connected now.
  handle->lastVersion = handle->property->version();
  handle->lastDueMs = std::max(PlatformClock::nowMs() + delayMs, handle->lastDueMs);
  const uint32_t subscription = handle->subscription;
  const bool connected = handle->device->connected;
  postAt(handle, handle->lastDueMs, [this, subscription, connected](SimHandle& target) {
    if (!target.subscribed || target.subscription != subscription) return Delivery{};
    std::shared_ptr<const kivData> kept = SimDevices::takeFirst(target);
    Delivery told = replyOf(target, connected, [&kept](SimProperty& property) {
      return reply(kept ? std::move(kept) : std::shared_ptr<const kivData>(property.data()));
    });
    // Told no value: the next step is delivered whatever changed.
    if (!told.data) target.lastVersion.reset();
    return told;
  });
}

void SimLibrary::monitorOff(const qelHandler& handler) {
  check("apm::monitorOff", handler.m_Device, handler.m_Property);
  const std::shared_ptr<SimHandle> handle = handleOf(handler);
  std::lock_guard<std::mutex> lock(handle->source->mutex);
  m_Devices.unsubscribe(*handle);
}

kivData* SimLibrary::read(const qelHandler& handler) {
  check("apm::syncGet", handler.m_Device, handler.m_Property);
  const std::shared_ptr<SimHandle> handle = handleOf(handler);
  checkConnected(*handle, "syncGet");
  std::lock_guard<std::mutex> lock(handle->source->mutex);
  return handle->property->data();
}

void SimLibrary::readAsync(const qelHandler& handler) {
  check("apm::asyncGet", handler.m_Device, handler.m_Property);
  std::shared_ptr<SimHandle> handle = handleOf(handler);
  const int64_t delayMs = m_Scripts.delayOf(*handle->deviceName);
  post(std::move(handle), delayMs, [this](SimHandle& target) {
    return replyOf(target, target.device->connected, [](SimProperty& property) {
      return reply(std::shared_ptr<const kivData>(property.data()));
    });
  });
}

void SimLibrary::prepareAccess(const iqelProp* prop) {
  if (prop == nullptr) throw ManException("qellib_apmCreate: no property");
  check("qellib_apmCreate", orEmpty(prop->device()), orEmpty(prop->property()));
  readKeysOnce();
}

void SimLibrary::offerWatchdog(const iqelProp& prop) {
  const char* device = orEmpty(prop.device());
  const char* property = orEmpty(prop.property());
  iqelDriver* driver = m_Driver;
  if (driver == nullptr || !m_Scripts.takeWatchdog(device, property)) return;
  record("iqelDriver::watchdog", device, property);
  driver->watchdog(prop.dup());
}

uint64_t SimLibrary::enrol(const std::string& device, const std::string& property, const iqelProp& tagless) {
  // Numbers never repeat, so that one of a library reset since is not found.
  const uint64_t number = ++g_LastAccess;
  std::lock_guard<std::mutex> lock(m_AccessMutex);
  m_Accesses.emplace_hint(m_Accesses.end(), number, Enrolled{&device, &property, &tagless});
  return number;
}

void SimLibrary::withdraw(uint64_t number) {
  std::lock_guard<std::mutex> lock(m_AccessMutex);
  m_Accesses.erase(number);
}

void SimLibrary::check(const char* operation, const char* device, const char* property) {
  record(operation, device, property);
  // Looked up without copies: every access method made passes here twice.
  const std::string_view deviceName = device != nullptr ? device : "";
  m_Gate.pass(operation, deviceName);
  const auto failing = m_Failures.take(operation, deviceName);
  if (!failing) return;
  if (failing->kind == SimFailure::Crit) throw qelHandlerExCrit(failing->text.c_str());
  throw qelHandlerEx(failing->text.c_str());
}

void SimLibrary::addProperty(const std::string& device, const std::string& property, int64_t periodMs) {
  m_Devices.addProperty(device, property, periodMs, PlatformClock::nowMs());
}

void SimLibrary::addTag(const std::string& device, const std::string& property, const std::string& tag,
                        SimValue value, std::unique_ptr<SimGenerator> generator) {
  m_Devices.addTag(device, property, tag, std::move(value), std::move(generator));
}

void SimLibrary::loadFile(const char* path) {
  m_Devices.merge(readSimDevices(path, PlatformClock::nowMs()));
}

kivData SimLibrary::values(const std::string& device, const std::string& property) {
  return m_Devices.values(device, property);
}

void SimLibrary::setConnected(const std::string& device, bool connected) {
  SimDevice* found = m_Devices.device(device);
  if (found == nullptr || found->connected.exchange(connected) == connected) return;
  // Told on the delivery thread, where no step's updates wait to be posted.
  const int64_t changedMs = PlatformClock::nowMs();
  m_Engine.post(0, changedMs,
                [this, found, connected, changedMs] { tellConnection(*found, connected, changedMs); });
}

void SimLibrary::tellConnection(SimDevice& device, bool connected, int64_t changedMs) {
  const Delivery told =
      connected
          ? Delivery{"kivReplyHandler::reconnected", [](kivReplyHandler& reply, const kivRequest& request,
                                                        const Delivery&) { reply.reconnected(request); }}
          : Delivery{"kivReplyHandler::disconnected", [](kivReplyHandler& reply, const kivRequest& request,
                                                         const Delivery&) { reply.disconnected(request); }};
  device.toldConnected = connected;
  std::vector<std::shared_ptr<SimHandle>> handles;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const auto& [id, handle] : m_Handles) {
      if (handle->device == &device) handles.push_back(handle);
    }
  }
  for (const std::shared_ptr<SimHandle>& handle : handles) {
    std::lock_guard<std::mutex> lock(handle->source->mutex);
    if (!handle->subscribed) continue;
    // Back again, the next step is delivered whatever changed.
    handle->lastVersion.reset();
    // After the updates of the steps made before the change (all posted by now, each due no later
    // than this), before those of the steps after it.
    handle->lastDueMs = std::max(changedMs, handle->lastDueMs);
    postAt(handle, handle->lastDueMs, [told](SimHandle&) { return told; });
  }
}

void SimLibrary::pseudo(const std::string& device, const std::string& property, const kivData& tags) {
  auto copy = std::make_shared<const kivData>(tags);
  m_Engine.post(0, PlatformClock::nowMs(), [this, device, property, copy] {
    std::unique_ptr<iqelProp> prop;
    {
      std::lock_guard<std::mutex> lock(m_AccessMutex);
      for (const auto& [number, access] : m_Accesses) {
        if (*access.device != device || *access.property != property) continue;
        prop.reset(access.tagless->dup());
        break;
      }
    }
    iqelDriver* driver = m_Driver;
    if (!prop || driver == nullptr) return;
    addTags(*prop, *copy);
    record("iqelDriver::pseudo", device.c_str(), property.c_str());
    driver->pseudo(prop.release());
  });
}

void SimLibrary::tick(int64_t nowMs) {
  // A change of connection since the last pass is told before the devices step again, so that
  // their steps at this instant reach the subscribers.
  m_Engine.runDue(nowMs);
  m_Devices.step(
      nowMs, kMaxCatchUp,
      // The name is not touched while no delay is scripted: a pass would wait for a million of them.
      [this](const std::string& device) { return m_Scripts.delays() ? m_Scripts.delayOf(device) : 0; },
      [this](std::vector<SimUpdate>& updates) { publish(updates); });
}

void SimLibrary::publish(std::vector<SimUpdate>& updates) {
  const auto earlier = [](const SimUpdate& a, const SimUpdate& b) { return a.dueMs < b.dueMs; };
  // Mostly all are due at one instant. Otherwise each handle's are in the order of their instants
  // already, which a stable sort keeps.
  if (!std::is_sorted(updates.begin(), updates.end(), earlier))
    std::stable_sort(updates.begin(), updates.end(), earlier);
  // One job per instant.
  for (auto from = updates.begin(); from != updates.end();) {
    const int64_t dueMs = from->dueMs;
    const auto to =
        std::find_if(from, updates.end(), [dueMs](const SimUpdate& u) { return u.dueMs != dueMs; });
    std::shared_ptr<std::vector<SimUpdate>> batch = spareBatch();
    if (from == updates.begin() && to == updates.end()) {
      // All of them: taken whole, leaving the batch's storage for the next chunk.
      batch->swap(updates);
      postBatch(dueMs, std::move(batch));
      break;
    }
    batch->assign(std::make_move_iterator(from), std::make_move_iterator(to));
    postBatch(dueMs, std::move(batch));
    from = to;
  }
  updates.clear();
  // Delivered before the next chunk is stepped: the pass's data sets are refilled a chunk at a
  // time, so the memory they take neither grows with the properties nor leaves the caches.
  m_Engine.runDue(PlatformClock::nowMs());
}

std::shared_ptr<std::vector<SimUpdate>> SimLibrary::spareBatch() {
  // Taken and given back on the delivery thread: the spare batches need no lock.
  if (m_SpareBatches.empty()) return std::make_shared<std::vector<SimUpdate>>();
  std::shared_ptr<std::vector<SimUpdate>> batch = std::move(m_SpareBatches.back());
  m_SpareBatches.pop_back();
  return batch;
}

void SimLibrary::postBatch(int64_t dueMs, std::shared_ptr<std::vector<SimUpdate>> batch) {
  m_Engine.post(0, dueMs, [this, batch] {
    for (const SimUpdate& update : *batch) {
      m_Engine.runAs(update.handle->id, [&] {
        SimHandle& target = *update.handle;
        if (!target.open || !target.subscribed || target.subscription != update.subscription) return;
        // Made while the device was connected: its value, also when the device went since.
        deliver(target, replyOf(target, true, [&update](SimProperty&) { return reply(update.data); }));
      });
    }
    m_Devices.recycle(*batch);
    m_SpareBatches.push_back(batch);
  });
}

void SimLibrary::post(std::shared_ptr<SimHandle> handle, int64_t delayMs, Step step) {
  postAt(std::move(handle), PlatformClock::nowMs() + delayMs, std::move(step));
}

void SimLibrary::postAt(std::shared_ptr<SimHandle> handle, int64_t dueMs, Step step) {
  const uint64_t id = handle->id;
  m_Engine.post(id, dueMs, [this, handle = std::move(handle), step = std::move(step)] {
    if (!handle->open) return;
    Delivery delivery;
    {
      std::lock_guard<std::mutex> lock(handle->source->mutex);
      delivery = step(*handle);
    }
    deliver(*handle, delivery);
  });
}

void SimLibrary::deliver(const SimHandle& handle, const Delivery& delivery) {
  if (delivery.operation == nullptr || handle.reply == nullptr) return;
  record(delivery.operation, handle.deviceName->c_str(), handle.propertyName->c_str());
  // The handle's texts stay with the delivery's hold on it, also when the callback closes the handle.
  const SimRequest request(handle.propertyName->c_str(), handle.cycle.c_str(), handle.handle);
  delivery.call(*handle.reply, request, delivery);
}

SimLibrary::Delivery SimLibrary::replyOf(SimHandle& handle, bool connected,
                                         const std::function<Delivery(SimProperty&)>& success) {
  const std::string& device = *handle.deviceName;
  if (!connected) return failure(SimReplyFailure::NoConnection, "no connection to " + device);
  if (const auto failing = m_ReplyFailures.take(REPLY_RULE, device))
    return failure(failing->kind, failing->text);
  return success(*handle.property);
}

SimLibrary::Delivery SimLibrary::failure(SimReplyFailure kind, const std::string& text) {
  Delivery told{failureCallback(kind),
                [](kivReplyHandler& reply, const kivRequest& request, const Delivery& self) {
                  tellFailure(reply, request, self.failure, self.text.c_str());
                }};
  told.failure = kind;
  told.text = text;
  return told;
}

SimLibrary::Delivery SimLibrary::reply(std::shared_ptr<const kivData> data) {
  Delivery told{"kivReplyHandler::handleReply",
                [](kivReplyHandler& reply, const kivRequest& request, const Delivery& self) {
                  reply.handleReply(request, *self.data);
                }};
  told.data = std::move(data);
  return told;
}

std::shared_ptr<SimHandle> SimLibrary::handleOf(const qelHandler& handler) {
  if (handler.m_Handle != nullptr) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Handles.find(handler.m_Handle->id());
    if (found != m_Handles.end()) return found->second;
  }
  throw qelHandlerEx("handle not open");
}

std::vector<SimSetRequest> SimLibrary::setRequests() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return {m_SetRequests.begin(), m_SetRequests.end()};
}

void SimLibrary::recordSet(const SimHandle& handle, bool async, const kivData& request) {
  SimSetRequest copy{*handle.deviceName, *handle.propertyName, async, request};
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_SetRequests.push_back(std::move(copy));
  if (m_SetRequests.size() > SimCallLog::kMaxCalls) m_SetRequests.pop_front();
}

void SimLibrary::checkConnected(const SimHandle& handle, const char* operation) {
  if (!handle.device->connected) {
    throw qelHandlerEx((std::string(operation) + ": no connection to " + *handle.deviceName).c_str());
  }
}

void SimLibrary::readKeysOnce() {
  iqelDriver* driver = m_Driver;
  // Looked at without a lock: every access method made passes here.
  if (driver == nullptr || m_KeysRead || m_KeysRead.exchange(true)) return;
  record("iqelDriver::key", nullptr, nullptr);
  const char* calls = driver->key(ZavoSim::CALLS_KEY);
  // Each value would cost records of its delivery and of the access method's calls.
  if (calls != nullptr && std::strcmp(calls, "0") == 0) keepCalls(false);
  const char* path = driver->key(ZavoSim::FILE_KEY);
  if (path == nullptr) return;
  try {
    loadFile(Resources::projectFile(path).c_str());
  } catch (const std::runtime_error& ex) {
    throw ManException(ex.what());
  }
}
