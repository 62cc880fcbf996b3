// Controls of the driver framework stand-in for tests and the demo: the address
// configurations the framework serves, triggers it acts on between turns, limits of
// its main loop, and the record of what it called.
//
// Address configurations given before `DrvManager::mainProcedure` runs are handed to
// the driver at start-up, after those of the address file (key "addressFile", format
// in README.md); given while it runs (from the call-back between turns), at the start
// of the next turn. Triggers given before the main loop act in its first turn.
//
// Process-wide; calls from any thread are safe. `reset` also resets the platform.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CharString.hxx"
#include "DpIdentifier.hxx"
#include "HWObject.hxx"
#include "PeriphAddr.hxx"
#include "TimeVar.hxx"
#include "Variable.hxx"

// One address configuration of a datapoint element.
struct AddressConfig {
  CharString element;  // element name in the datapoint store
  CharString address;  // hardware address text
  int32_t transformationType = 0;
  uint8_t mode = 0;  // direction in the lowest four bits (see PeriphAddr.hxx)
  uint16_t subindex = 0;
  uint32_t pollMs = 0;  // poll period; 0: not polled
  // The driver is handed an identifier of the element whose element type the
  // platform cannot give.
  bool elementTypeFails = false;
  // The framework's own part of `HWMapper::addDpPa` refuses the configuration.
  bool baseRefuses = false;
};

// One value that `DrvManager::toDp` took, per element it went to.
struct ToDpRecord {
  DpIdentifier element;
  std::shared_ptr<const Variable> value;  // null when the invalid bit kept the element's value
  HWObject::StatusBits bits;
  TimeVar time;
  int32_t smoothMode;
};

// One call of `Transformation::toPeriph` on an output value.
struct ToPeriphRecord {
  CharString address;
  uint16_t subindex;
  std::shared_ptr<const Variable> value;
  bool converted;
};

// One call of `HWService::writeData`, with the object as it was handed over.
struct WriteDataRecord {
  CharString address;
  int32_t type;
  uint16_t subindex;
  uint16_t elements;
  uint16_t dlen;
  std::vector<char> data;  // the buffer, `dlen` bytes
  bool written;
};

class DriverPlatform {
 public:
  // Error code of the framework's own reports to the error handler.
  static constexpr int32_t ERROR_CODE = 200;

  // `Platform::reset`, and every control and record back to the start.
  static void reset();

  static void addAddress(const AddressConfig& config);
  // The framework's own part of `HWMapper::addDpPa` refuses this configuration (one
  // that a test hands the mapper itself) while `refuse` holds.
  static void refuseConfig(const PeriphAddr* conf, bool refuse);
  // Ends every configuration of the element (`HWMapper::clrDpPa`).
  static void removeAddress(const CharString& element);
  // Reads address configurations as the framework reads the address file; throws
  // std::runtime_error "<file>:<line>: <reason>" at the first fault.
  static std::vector<AddressConfig> readAddressFile(const char* path);

  // A single query of the address (source type srcSingleQ).
  static void singleQuery(const CharString& address);
  static void generalQuery();
  // The platform's redundancy state; a change reaches `notifyDisableCommands`.
  static void setRedundancy(uint32_t value);
  // Delivered through `Manager::sigHdl`, outside signal context.
  static void raiseSignal(int sig);

  // Called after every turn with the number of turns done.
  using TurnCallback = std::function<void(uint64_t turns)>;
  static void setBetweenTurns(TurnCallback callback);
  // The main loop ends after this many turns (0: no limit).
  static void stopAfterTurns(uint64_t turns);
  // The main loop ends once this much platform time has passed in it (0: no limit).
  static void setRunTime(int64_t ms);

  // The records keep the newest MAX_RECORDS of each kind, oldest first, so that a long
  // run does not grow without end.
  static constexpr size_t MAX_RECORDS = 100000;
  // Hooks of the driver that the framework called, by name, oldest first.
  static std::vector<std::string> hookCalls();
  static std::vector<ToDpRecord> toDpCalls();
  static std::vector<ToPeriphRecord> toPeriphCalls();
  static std::vector<WriteDataRecord> writeDataCalls();
  static void clearRecords();
  // While false the framework keeps no records, so that a benchmark measures the
  // driver rather than the stand-in; `reset` turns them on again.
  static void keepRecords(bool keep);
};
