#include "SimLibrary.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

#include "ManCommon.h"
#include "PlatformClock.hxx"
#include "Qel2Dpe.h"
#include "Resources.hxx"
#include "SimAccess.h"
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
  std::lock_guard<std::mutex> lock(m_Mutex);
  const std::string text = "simulated Zavo service: servers '" + std::string(orEmpty(names)) +
                           "', test server '" + orEmpty(testServer) + "', " +
                           std::to_string(m_Model.deviceCount()) + " devices";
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
  // Everything allocated before the lock is taken: the delivery thread waits for it.
  const uint64_t id = ++g_LastHandle;
  auto deviceHandle = std::make_unique<kivDeviceHandle>(id);
  Handles made;
  Handle& opened = made[id];
  opened.cycle = orEmpty(handler.m_Cycle);
  opened.reply = handler.m_Reply;
  opened.handle = deviceHandle.get();
  const std::string deviceName = orEmpty(handler.m_Device);
  const std::string propertyName = orEmpty(handler.m_Property);
  std::lock_guard<std::mutex> lock(m_Mutex);
  const auto device = m_Model.entry(deviceName);
  if (device == nullptr) throw qelHandlerExCrit(("qelHandle: unknown device " + deviceName).c_str());
  const auto property = device->second.properties.find(propertyName);
  if (property == device->second.properties.end()) {
    throw qelHandlerEx(("qelHandle: unknown property " + deviceName + "$" + propertyName).c_str());
  }
  opened.deviceName = &device->first;
  opened.device = &device->second;
  opened.propertyName = &property->first;
  opened.property = &property->second;
  m_Handles.insert(made.extract(id));
  handler.m_Handle = deviceHandle.release();
}

void SimLibrary::close(uint64_t id) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Handles.find(id);
    if (found != m_Handles.end()) {
      unsubscribe(id, found->second);
      m_Handles.erase(found);
    }
  }
  m_Engine.forget(id);
}

void SimLibrary::setSync(const qelHandler& handler, const kivData& request) {
  check("qelHandler::qelSetSync", handler.m_Device, handler.m_Property);
  std::lock_guard<std::mutex> lock(m_Mutex);
  const Handle& handle = handleOf(handler);
  recordSet(handle, false, request);
  const std::string refused = propertyOf(handle, "qelSetSync").set(request, kTokenTag);
  if (!refused.empty()) throw qelHandlerEx(("qelSetSync: " + refused).c_str());
}

void SimLibrary::setAsync(const qelHandler& handler, const kivData& request) {
  check("qelHandler::qelSetAsync", handler.m_Device, handler.m_Property);
  auto copy = std::make_shared<const kivData>(request);
  std::lock_guard<std::mutex> lock(m_Mutex);
  const Handle& handle = handleOf(handler);
  recordSet(handle, true, request);
  post(handle.handle->id(), delayOf(*handle.deviceName), [this, copy](Handle& target) {
    return replyOf(target, [&copy](SimProperty& property) {
      const std::string refused = property.set(*copy, kTokenTag);
      if (!refused.empty()) return failure(SimReplyFailure::BadParameter, "qelSetAsync: " + refused);
      return Delivery{"kivReplyHandler::done", [](kivReplyHandler& reply, const kivRequest& request,
                                                  const Delivery&) { reply.done(request); }};
    });
  });
}

void SimLibrary::monitorOn(const qelHandler& handler) {
  check("apm::monitorOn", handler.m_Device, handler.m_Property);
  std::lock_guard<std::mutex> lock(m_Mutex);
  Handle& handle = handleOf(handler);
  if (handle.subscribed) return;
  subscribe(handler.m_Handle->id(), handle);
  handle.onChange = handler.m_OnChange;
  handle.lastVersion.reset();
  // The first update brings the current value.
  post(handle.handle->id(), delayOf(*handle.deviceName), [this](Handle& target) {
    if (!target.subscribed) return Delivery{};
    return replyOf(target, [&target](SimProperty& property) {
      target.lastVersion = property.version();
      return reply(std::shared_ptr<const kivData>(property.data()));
    });
  });
}

void SimLibrary::monitorOff(const qelHandler& handler) {
  check("apm::monitorOff", handler.m_Device, handler.m_Property);
  std::lock_guard<std::mutex> lock(m_Mutex);
  Handle& handle = handleOf(handler);
  unsubscribe(handler.m_Handle->id(), handle);
}

kivData* SimLibrary::read(const qelHandler& handler) {
  check("apm::syncGet", handler.m_Device, handler.m_Property);
  std::lock_guard<std::mutex> lock(m_Mutex);
  return propertyOf(handleOf(handler), "syncGet").data();
}

void SimLibrary::readAsync(const qelHandler& handler) {
  check("apm::asyncGet", handler.m_Device, handler.m_Property);
  std::lock_guard<std::mutex> lock(m_Mutex);
  const Handle& handle = handleOf(handler);
  post(handle.handle->id(), delayOf(*handle.deviceName), [this](Handle& target) {
    return replyOf(
        target, [](SimProperty& property) { return reply(std::shared_ptr<const kivData>(property.data())); });
  });
}

bool SimLibrary::watchdogKeeps(const std::string& device) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const auto it = m_WatchdogKeeps.find(device);
  return it == m_WatchdogKeeps.end() || it->second;
}

void SimLibrary::createAccess(apm*& slot, int id, const iqelProp* prop) {
  if (prop == nullptr) throw ManException("qellib_apmCreate: no property");
  const char* device = orEmpty(prop->device());
  const char* property = orEmpty(prop->property());
  check("qellib_apmCreate", device, property);
  readFileOnce();
  std::unique_ptr<SimAccess> made(SimAccess::make(id, *prop));
  if (!made) throw ManException(("qellib_apmCreate: unknown access method " + std::to_string(id)).c_str());
  made->initialise();
  bool watched = false;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    watched = !m_WatchdogRequests.empty() && m_WatchdogRequests.erase({device, property}) > 0;
  }
  iqelDriver* driver = m_Driver;
  if (watched && driver != nullptr) {
    record("iqelDriver::watchdog", device, property);
    driver->watchdog(prop->dup());
  }
  delete slot;
  slot = made.release();
}

uint64_t SimLibrary::enrol(SimAccess* access) {
  // Numbers never repeat, so that one of a library reset since is not found.
  const uint64_t number = ++g_LastAccess;
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Accesses.emplace_hint(m_Accesses.end(), number, access);
  return number;
}

void SimLibrary::withdraw(uint64_t number) {
  std::lock_guard<std::mutex> lock(m_Mutex);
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
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Model.addProperty(device, property, periodMs, PlatformClock::nowMs());
}

void SimLibrary::addTag(const std::string& device, const std::string& property, const std::string& tag,
                        SimValue value, std::unique_ptr<SimGenerator> generator) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  SimProperty* target = m_Model.property(device, property);
  if (target == nullptr) throw std::invalid_argument("unknown property " + device + "$" + property);
  target->addTag(tag, std::move(value), std::move(generator));
}

void SimLibrary::loadFile(const char* path) {
  SimModel loaded = readSimDevices(path, PlatformClock::nowMs());
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Model.merge(std::move(loaded));
}

kivData SimLibrary::values(const std::string& device, const std::string& property) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const SimProperty* found = m_Model.property(device, property);
  if (found == nullptr) return kivData();
  std::unique_ptr<kivData> data(found->data());
  return *data;
}

void SimLibrary::setConnected(const std::string& device, bool connected) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  SimDevice* found = m_Model.device(device);
  if (found == nullptr || found->connected == connected) return;
  found->connected = connected;
  const Delivery told =
      connected
          ? Delivery{"kivReplyHandler::reconnected", [](kivReplyHandler& reply, const kivRequest& request,
                                                        const Delivery&) { reply.reconnected(request); }}
          : Delivery{"kivReplyHandler::disconnected", [](kivReplyHandler& reply, const kivRequest& request,
                                                         const Delivery&) { reply.disconnected(request); }};
  for (auto& [id, handle] : m_Handles) {
    if (handle.device != found || !handle.subscribed) continue;
    // Back again, the next step is delivered whatever changed.
    handle.lastVersion.reset();
    post(id, 0, [told](Handle&) { return told; });
  }
}

void SimLibrary::setReplyDelay(const std::string& device, int64_t delayMs) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Delays[device] = delayMs;
}

void SimLibrary::scriptIn(const std::string& device, std::vector<SimIn> steps) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::deque<SimIn>& script = m_InSteps[device];
  script.insert(script.end(), steps.begin(), steps.end());
}

SimIn SimLibrary::nextIn(const std::string& device) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const auto found = m_InSteps.find(device);
  if (found == m_InSteps.end() || found->second.empty()) return SimIn{};
  const SimIn step = found->second.front();
  found->second.pop_front();
  return step;
}

void SimLibrary::registerWatchdog(const std::string& device, const std::string& property) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_WatchdogRequests.insert({device, property});
}

void SimLibrary::setWatchdogKeeps(const std::string& device, bool keeps) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_WatchdogKeeps[device] = keeps;
}

void SimLibrary::pseudo(const std::string& device, const std::string& property, const kivData& tags) {
  auto copy = std::make_shared<const kivData>(tags);
  m_Engine.post(0, PlatformClock::nowMs(), [this, device, property, copy] {
    std::unique_ptr<iqelProp> prop;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      for (const auto& [number, access] : m_Accesses) {
        if (access->device() != device || access->property() != property) continue;
        prop.reset(access->newProperty());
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
  SimHoldRecord::Guard lock(m_Mutex, m_StepHolds);
  m_Model.stepDue(
      nowMs, kMaxCatchUp,
      [this](const std::string&, const SimDevice& device, const std::string&, const SimProperty& property) {
        if (device.connected) publish(property);
      });
}

void SimLibrary::publish(const SimProperty& source) {
  std::shared_ptr<const kivData> data;
  for (auto it = m_Subscribers.lower_bound({&source, 0});
       it != m_Subscribers.end() && it->first.first == &source; ++it) {
    const uint64_t id = it->first.second;
    Handle& handle = *it->second;
    if (handle.onChange && handle.lastVersion == source.version()) continue;
    handle.lastVersion = source.version();
    if (!data) data.reset(source.data());
    post(id, 0, [this, data](Handle& target) {
      if (!target.subscribed) return Delivery{};
      return replyOf(target, [&data](SimProperty&) { return reply(data); });
    });
  }
}

void SimLibrary::subscribe(uint64_t id, Handle& handle) {
  handle.subscribed = true;
  m_Subscribers.emplace(std::make_pair(handle.property, id), &handle);
}

void SimLibrary::unsubscribe(uint64_t id, Handle& handle) {
  if (!handle.subscribed) return;
  handle.subscribed = false;
  m_Subscribers.erase({handle.property, id});
}

void SimLibrary::post(uint64_t id, int64_t delayMs, Step step) {
  m_Engine.post(id, PlatformClock::nowMs() + delayMs, [this, id, step = std::move(step)] {
    Delivery delivery;
    kivReplyHandler* reply = nullptr;
    kivDeviceHandle* handle = nullptr;
    // The handle's own text, kept for the callback also when it closes the handle.
    std::string cycle;
    const std::string* deviceName = nullptr;
    const std::string* propertyName = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      const auto found = m_Handles.find(id);
      if (found == m_Handles.end()) return;
      Handle& target = found->second;
      delivery = step(target);
      reply = target.reply;
      handle = target.handle;
      cycle = target.cycle;
      deviceName = target.deviceName;
      propertyName = target.propertyName;
    }
    if (delivery.operation == nullptr || reply == nullptr) return;
    record(delivery.operation, deviceName->c_str(), propertyName->c_str());
    const SimRequest request(propertyName->c_str(), cycle.c_str(), handle);
    delivery.call(*reply, request, delivery);
  });
}

SimLibrary::Delivery SimLibrary::replyOf(Handle& handle,
                                         const std::function<Delivery(SimProperty&)>& success) {
  const std::string& device = *handle.deviceName;
  if (!handle.device->connected) return failure(SimReplyFailure::NoConnection, "no connection to " + device);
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

int64_t SimLibrary::delayOf(const std::string& device) const {
  const auto it = m_Delays.find(device);
  return it == m_Delays.end() ? 0 : it->second;
}

SimLibrary::Handle& SimLibrary::handleOf(const qelHandler& handler) {
  if (handler.m_Handle != nullptr) {
    const auto found = m_Handles.find(handler.m_Handle->id());
    if (found != m_Handles.end()) return found->second;
  }
  throw qelHandlerEx("handle not open");
}

std::vector<SimSetRequest> SimLibrary::setRequests() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return {m_SetRequests.begin(), m_SetRequests.end()};
}

void SimLibrary::recordSet(const Handle& handle, bool async, const kivData& request) {
  m_SetRequests.push_back(SimSetRequest{*handle.deviceName, *handle.propertyName, async, request});
  if (m_SetRequests.size() > SimCallLog::kMaxCalls) m_SetRequests.pop_front();
}

SimProperty& SimLibrary::propertyOf(const Handle& handle, const char* operation) {
  if (!handle.device->connected) {
    throw qelHandlerEx((std::string(operation) + ": no connection to " + *handle.deviceName).c_str());
  }
  return *handle.property;
}

void SimLibrary::readFileOnce() {
  iqelDriver* driver = m_Driver;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_FileRead || driver == nullptr) return;
    m_FileRead = true;
  }
  record("iqelDriver::key", nullptr, nullptr);
  const char* path = driver->key(ZavoSim::FILE_KEY);
  if (path == nullptr) return;
  try {
    loadFile(Resources::projectFile(path).c_str());
  } catch (const std::runtime_error& ex) {
    throw ManException(ex.what());
  }
}
