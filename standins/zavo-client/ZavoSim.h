#ifndef ZAVO_CLIENT_ZAVOSIM_H
#define ZAVO_CLIENT_ZAVOSIM_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SimCallLog.h"
#include "SimGenerator.h"
#include "SimValue.h"
#include "kivData.h"

// How a scripted operation fails: qelHandlerEx or qelHandlerExCrit (for the
// access method's begin, end, watchdog and qellib_apmCreate both are the
// ManException they may throw).
enum class SimFailure { Ex, Crit };

// What a reply handler is told instead of a reply or completion: one of the
// nine handleException kinds, or Error for handleError with a kivException.
enum class SimReplyFailure {
  BadParameter,
  TimeOut,
  NoConnection,
  IOError,
  InternalException,
  AccessDenied,
  BadToken,
  TokenExpired,
  LostUpdates,
  Error
};

// How kivKivService::setRBACToken refuses a token.
enum class SimTokenFailure { NoPermission, InternalException };

// What the access method's `in` does with one tag: what it always does, clear
// the tag's valid flag, or give the tag a device time (ms since the epoch).
struct SimIn {
  enum class Kind { Pass, ClearValid, DeviceTime };
  Kind kind = Kind::Pass;
  int64_t timeMs = 0;
};

// One set as the library took it from the driver: the handle's device and
// property, how it was asked for, and a copy of the request's entries.
struct SimSetRequest {
  std::string device;
  std::string property;
  bool async = false;
  kivData entries;
};

// How the stepping of the devices held its locks: the longest hold of any, and the sums of the
// holds of the lock of the properties added (taken over by each pass) and of the properties'
// locks (one per property) together.
struct SimHolds {
  int64_t longestNs = 0;
  int64_t arrivalsNs = 0;
  int64_t propertiesNs = 0;
};

// Controls of the simulated devices behind the client library, for tests and
// the demo. Operations are named as in the call record (SimCall); a device of
// "" (or null) means any device; `times` below 0 means every time.
class ZavoSim {
 public:
  // The key of the driver's configuration that names the device file.
  static constexpr const char* FILE_KEY = "zavoSimFile";
  // The key of the driver's configuration that, as 0, switches the call record off for the
  // library's life (a program's run nobody reads the record of); any other value leaves it.
  static constexpr const char* CALLS_KEY = "zavoSimCalls";
  // How long `settle` waits at most, in real time.
  static constexpr int64_t kSettleBoundMs = 10000;

  // Adds a property to a device (made when new), replacing one of that
  // name; its periods start now on the platform stand-in's clock.
  static void addProperty(const char* device, const char* property, int64_t periodMs);
  // Adds a tag to the property (std::invalid_argument when there is none),
  // or replaces the one of that name; list items are of the value's type.
  static void addTag(const char* device, const char* property, const char* tag, SimValue value,
                     std::unique_ptr<SimGenerator> generator);
  // Reads a device file (see the README); std::runtime_error on a fault.
  static void loadFile(const char* path);
  // The property's current data set (with its stamp); empty when unknown.
  static kivData values(const char* device, const char* property);

  // Loses the device: its subscribed handles are told `disconnected`, its
  // updates stop, reads and sets fail. `reconnect` undoes it.
  static void disconnect(const char* device);
  static void reconnect(const char* device);

  static void failOperation(const char* operation, const char* device, SimFailure failure, const char* text,
                            int times = -1);
  // The next asynchronous replies of the device (set completions, read
  // replies, subscription updates) become failures.
  static void failReply(const char* device, SimReplyFailure failure, const char* text, int times = -1);
  static void failToken(SimTokenFailure failure, const char* text, int times = -1);
  // The next calls of the access method's `in` for the device, one step
  // each (after a scripted failure of "apm::in" has had its turn); then `in`
  // works as usual.
  static void scriptIn(const char* device, std::vector<SimIn> steps);

  // The next call of the operation for the device (any device for "") waits
  // inside the library until `open`. Open every gate before `reset`.
  static void hold(const char* operation, const char* device);
  // Waits until a call is held at the operation's gate; false after
  // kSettleBoundMs of real time.
  static bool waitHeld(const char* operation);
  static void open(const char* operation);
  // Asynchronous replies of the device come this much later (platform clock).
  static void setReplyDelay(const char* device, int64_t delayMs);

  // The next qellib_apmCreate for this property registers a watchdog
  // property with the driver; the access method's watchdog then answers
  // `keeps` (true until told otherwise).
  static void registerWatchdog(const char* device, const char* property);
  static void setWatchdogKeeps(const char* device, bool keeps);
  // Hands the driver, from a library thread, a pseudo property of an access
  // method made for this property, with one tag per entry of `tags`.
  static void pseudo(const char* device, const char* property, const kivData& tags);

  // Waits until everything due on the platform clock has been delivered;
  // false after kSettleBoundMs, before qellib_Init or inside a callback.
  static bool settle();

  static std::vector<SimCall> calls();
  // Whether calls are recorded: on, and again after `reset`; off only for a
  // benchmark of the driver (or by CALLS_KEY).
  static void keepCalls(bool keep);
  // The stepping's lock holds since the last call (or since the library was made), for a
  // benchmark of the library.
  static SimHolds stepHolds();
  // The sets that reached an open handle, oldest first (a scripted failure
  // of the call stops it before); the last SimCallLog::kMaxCalls are kept.
  static std::vector<SimSetRequest> setRequests();
  // The last token the service took.
  static std::vector<signed char> token();
  // Stops the library's thread and forgets devices, controls, calls and the driver.
  static void reset();
};

#endif
