#ifndef ZAVO_CLIENT_SIMLIBRARY_H
#define ZAVO_CLIENT_SIMLIBRARY_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CharString.hxx"
#include "SimCallLog.h"
#include "SimEngine.h"
#include "SimGate.h"
#include "SimHoldRecord.h"
#include "SimModel.h"
#include "SimRequest.h"
#include "SimRules.h"
#include "ZavoSim.h"
#include "kivKivService.h"

class apm;
class iqelDriver;
class iqelProp;
class kivData;
class kivReplyHandler;
class kivRequest;
class qelHandler;
class SimAccess;

// The state of the client library: the simulated devices, the open handles
// and their subscriptions, the scripted controls, the call record and the
// delivery thread. One per process, made on first use; qellib_Init starts
// its thread and has it stopped at exit before the driver's objects go.
//
// The library's lock guards its state only: no callback into the driver
// runs under it, except iqelProp::dup of a pseudo property's template.
class SimLibrary {
 public:
  // The rule names of scripted reply and token failures.
  static constexpr const char* REPLY_RULE = "reply";
  static constexpr const char* TOKEN_OPERATION = "kivKivService::setRBACToken";

  static SimLibrary& instance();
  // Null when none was made (or after `destroy`).
  static SimLibrary* existing();
  static void destroy();

  void init(iqelDriver* driver);

  // qelHandler and kivKivService.
  kivKivService* openService(const char* names, const char* testServer, CharString& info);
  void takeToken(const std::vector<signed char>& token);
  // Opens the handler's handle (m_Handle).
  void open(qelHandler& handler);
  void close(uint64_t id);
  void setSync(const qelHandler& handler, const kivData& request);
  void setAsync(const qelHandler& handler, const kivData& request);

  // The access methods.
  void monitorOn(const qelHandler& handler);
  void monitorOff(const qelHandler& handler);
  kivData* read(const qelHandler& handler);
  void readAsync(const qelHandler& handler);
  bool watchdogKeeps(const std::string& device);
  void createAccess(apm*& slot, int id, const iqelProp* prop);
  // Enrols a new access method; its number withdraws it.
  uint64_t enrol(SimAccess* access);
  void withdraw(uint64_t number);

  // Records the call, then throws the scripted failure of the operation.
  void check(const char* operation, const char* device, const char* property);
  void record(const char* operation, const char* device, const char* property) {
    m_Calls.add(operation, device, property);
  }

  // The controls behind ZavoSim.
  void addProperty(const std::string& device, const std::string& property, int64_t periodMs);
  void addTag(const std::string& device, const std::string& property, const std::string& tag, SimValue value,
              std::unique_ptr<SimGenerator> generator);
  void loadFile(const char* path);
  kivData values(const std::string& device, const std::string& property);
  void setConnected(const std::string& device, bool connected);
  SimRules<SimFailure>& failures() { return m_Failures; }
  SimRules<SimReplyFailure>& replyFailures() { return m_ReplyFailures; }
  SimRules<SimTokenFailure>& tokenFailures() { return m_TokenFailures; }
  void setReplyDelay(const std::string& device, int64_t delayMs);
  void scriptIn(const std::string& device, std::vector<SimIn> steps);
  // The next scripted step of `in` for the device; Pass when none is left.
  SimIn nextIn(const std::string& device);
  SimGate& gate() { return m_Gate; }
  void registerWatchdog(const std::string& device, const std::string& property);
  void setWatchdogKeeps(const std::string& device, bool keeps);
  void pseudo(const std::string& device, const std::string& property, const kivData& tags);
  bool settle() { return m_Engine.settle(ZavoSim::kSettleBoundMs); }
  std::vector<SimCall> calls() const { return m_Calls.calls(); }
  void keepCalls(bool keep) { m_Calls.keep(keep); }
  std::vector<SimSetRequest> setRequests() const;
  std::vector<signed char> token();
  SimHolds stepHolds() { return m_StepHolds.take(); }

 private:
  struct Handle {
    // The device and property with their names as the model keeps them, found once at
    // open: devices and properties are never removed, so a delivery copies no name.
    const std::string* deviceName = nullptr;
    SimDevice* device = nullptr;
    const std::string* propertyName = nullptr;
    SimProperty* property = nullptr;
    std::string cycle;
    kivReplyHandler* reply = nullptr;
    kivDeviceHandle* handle = nullptr;
    bool subscribed = false;
    bool onChange = false;
    std::optional<uint64_t> lastVersion;
  };
  // One callback into a handle's reply handler; no operation: nothing to deliver. What
  // the call hands on is kept beside it, so that making one allocates nothing.
  struct Delivery {
    using Call = void (*)(kivReplyHandler&, const kivRequest&, const Delivery&);
    Delivery() = default;
    Delivery(const char* operation, Call call) : operation(operation), call(call) {}

    const char* operation = nullptr;
    Call call = nullptr;
    // A reply's data.
    std::shared_ptr<const kivData> data;
    // A failure's kind and text.
    SimReplyFailure failure = SimReplyFailure::Error;
    std::string text;
  };
  // Decides at delivery time, under the lock, what the handle is told.
  using Step = std::function<Delivery(Handle&)>;
  using Handles = std::map<uint64_t, Handle>;

  SimLibrary();
  static void stopAtExit();

  void tick(int64_t nowMs);
  void publish(const SimProperty& source);
  // Lock held.
  void subscribe(uint64_t id, Handle& handle);
  void unsubscribe(uint64_t id, Handle& handle);
  // Posts a delivery to the handle after `delayMs`; dropped when the handle
  // is closed first. Lock held.
  void post(uint64_t id, int64_t delayMs, Step step);
  // A reply of the handle's property made by `success`, unless the device is
  // not connected or a reply failure is scripted. Lock held.
  Delivery replyOf(Handle& handle, const std::function<Delivery(SimProperty&)>& success);
  static Delivery failure(SimReplyFailure kind, const std::string& text);
  static Delivery reply(std::shared_ptr<const kivData> data);
  int64_t delayOf(const std::string& device) const;
  Handle& handleOf(const qelHandler& handler);
  static SimProperty& propertyOf(const Handle& handle, const char* operation);
  // Keeps a copy of a set that reached the handle. Lock held.
  void recordSet(const Handle& handle, bool async, const kivData& request);
  void readFileOnce();

  mutable std::mutex m_Mutex;
  std::atomic<iqelDriver*> m_Driver{nullptr};
  kivKivService m_Service;
  std::vector<signed char> m_Token;
  SimModel m_Model;
  bool m_FileRead = false;
  Handles m_Handles;
  // The subscribed handles by property and then in the order they were opened: an
  // update costs what its subscribers cost, a subscription one entry.
  std::map<std::pair<const SimProperty*, uint64_t>, Handle*> m_Subscribers;
  // The access methods by their number, so in the order they were made.
  std::map<uint64_t, SimAccess*> m_Accesses;
  std::map<std::string, int64_t> m_Delays;
  std::map<std::string, std::deque<SimIn>> m_InSteps;
  std::set<std::pair<std::string, std::string>> m_WatchdogRequests;
  std::map<std::string, bool> m_WatchdogKeeps;
  SimCallLog m_Calls;
  std::deque<SimSetRequest> m_SetRequests;
  SimRules<SimFailure> m_Failures;
  SimRules<SimReplyFailure> m_ReplyFailures;
  SimRules<SimTokenFailure> m_TokenFailures;
  SimGate m_Gate;
  SimHoldRecord m_StepHolds;
  // Last, so that its thread stops before the rest goes.
  SimEngine m_Engine;
};

#endif
