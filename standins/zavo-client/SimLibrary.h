#ifndef ZAVO_CLIENT_SIMLIBRARY_H
#define ZAVO_CLIENT_SIMLIBRARY_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CharString.hxx"
#include "SimCallLog.h"
#include "SimDevices.h"
#include "SimEngine.h"
#include "SimGate.h"
#include "SimHandle.h"
#include "SimRequest.h"
#include "SimRules.h"
#include "SimScripts.h"
#include "ZavoSim.h"
#include "kivKivService.h"

class iqelDriver;
class iqelProp;
class kivData;
class kivReplyHandler;
class kivRequest;
class qelHandler;

// The state of the client library: the open handles, the scripted controls,
// the call record and the delivery thread, beside the simulated devices,
// which step under locks of their own. One per process, made on first use;
// qellib_Init starts its thread and has it stopped at exit before the
// driver's objects go.
//
// Its lock guards the open handles, the token and the set record only, and
// is held briefly; neither the stepping nor a delivery nor the calls made for
// every value (the access method's `in`) or address (qellib_apmCreate) take it.
// No callback into the driver runs under a lock of the library, except
// iqelProp::dup of a pseudo property's template.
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
  bool watchdogKeeps(const std::string& device) { return m_Scripts.watchdogKeeps(device); }
  // qellib_apmCreate: before the access method is made, the checks and the device file; after,
  // the watchdog property handed to the driver when one is registered for the property.
  void prepareAccess(const iqelProp* prop);
  void offerWatchdog(const iqelProp& prop);
  // Enrols an access method's property template (names and template outlive the entry); its
  // number withdraws it.
  uint64_t enrol(const std::string& device, const std::string& property, const iqelProp& tagless);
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
  SimScripts& scripts() { return m_Scripts; }
  SimGate& gate() { return m_Gate; }
  void pseudo(const std::string& device, const std::string& property, const kivData& tags);
  bool settle() { return m_Engine.settle(ZavoSim::kSettleBoundMs); }
  std::vector<SimCall> calls() const { return m_Calls.calls(); }
  void keepCalls(bool keep) { m_Calls.keep(keep); }
  std::vector<SimSetRequest> setRequests() const;
  std::vector<signed char> token();
  SimHolds stepHolds() { return m_Devices.holds(); }

 private:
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
  // Decides at delivery time, under the property's lock, what the handle is told.
  using Step = std::function<Delivery(SimHandle&)>;
  // The access methods' property templates, for pseudo properties.
  struct Enrolled {
    const std::string* device;
    const std::string* property;
    const iqelProp* tagless;
  };

  SimLibrary();
  static void stopAtExit();

  void tick(int64_t nowMs);
  // Tells the device's subscribed handles that it went or came back, on the delivery thread.
  void tellConnection(SimDevice& device, bool connected, int64_t changedMs);
  // Posts a delivery to the handle after `delayMs` (or at `dueMs`); dropped
  // when the handle is closed first.
  void post(std::shared_ptr<SimHandle> handle, int64_t delayMs, Step step);
  void postAt(std::shared_ptr<SimHandle> handle, int64_t dueMs, Step step);
  // Posts the updates of a chunk of steps, those due at one instant as one job, and runs what is
  // due; each update is dropped when its handle is closed or its subscription ended first. On the
  // delivery thread.
  void publish(std::vector<SimUpdate>& updates);
  // A batch kept from earlier deliveries, or a new one. On the delivery thread.
  std::shared_ptr<std::vector<SimUpdate>> spareBatch();
  void postBatch(int64_t dueMs, std::shared_ptr<std::vector<SimUpdate>> batch);
  void deliver(const SimHandle& handle, const Delivery& delivery);
  // A reply of the handle's property made by `success`, unless the device was
  // not `connected` when it answered or a reply failure is scripted.
  Delivery replyOf(SimHandle& handle, bool connected, const std::function<Delivery(SimProperty&)>& success);
  static Delivery failure(SimReplyFailure kind, const std::string& text);
  static Delivery reply(std::shared_ptr<const kivData> data);
  std::shared_ptr<SimHandle> handleOf(const qelHandler& handler);
  static void checkConnected(const SimHandle& handle, const char* operation);
  // Keeps a copy of a set that reached the handle.
  void recordSet(const SimHandle& handle, bool async, const kivData& request);
  // The driver's keys of the library, asked once: the call record switch and the device file.
  void readKeysOnce();

  mutable std::mutex m_Mutex;
  std::atomic<iqelDriver*> m_Driver{nullptr};
  kivKivService m_Service;
  std::vector<signed char> m_Token;
  std::atomic<bool> m_KeysRead{false};
  std::map<uint64_t, std::shared_ptr<SimHandle>> m_Handles;
  std::deque<SimSetRequest> m_SetRequests;
  // The access methods by their number, so in the order they were made; a lock of their own.
  std::mutex m_AccessMutex;
  std::map<uint64_t, Enrolled> m_Accesses;
  SimDevices m_Devices;
  // Batches of updates delivered, kept for the next ones (as many as ever waited at once), so
  // that a steady flow allocates nothing large (see SimBuckets). Delivery thread only.
  std::vector<std::shared_ptr<std::vector<SimUpdate>>> m_SpareBatches;
  SimScripts m_Scripts;
  SimCallLog m_Calls;
  SimRules<SimFailure> m_Failures;
  SimRules<SimReplyFailure> m_ReplyFailures;
  SimRules<SimTokenFailure> m_TokenFailures;
  SimGate m_Gate;
  // Last, so that its thread stops before the rest goes.
  SimEngine m_Engine;
};

#endif
