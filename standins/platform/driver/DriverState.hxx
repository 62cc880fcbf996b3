// The state behind DriverPlatform.hxx that the framework reads and records into.
// Internal to the stand-in.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DriverPlatform.hxx"
#include "PeriphAddr.hxx"
#include "RecordRing.hxx"

// Shared state between the code that drives the framework and the framework itself. Queued inputs
// are handed over through take methods, and the framework's calls are recorded for later reading.
// Every member except keepsRecords and keepRecords locks mutex_.
class DriverState {
 public:
  // Empties all queues, sets and records, clears the callback and limits, and turns recording back
  // on.
  void reset();

  // Configuration.
  void addAddress(const AddressConfig& config);
  void removeAddress(const CharString& element);
  std::vector<AddressConfig> takeAddedAddresses();
  std::vector<CharString> takeRemovedElements();
  void setAddressFile(const CharString& path);
  CharString addressFile();
  void markRefused(const PeriphAddr* conf);
  void forgetRefused(const PeriphAddr* conf);
  // True only while the given address object is marked, that is, during the framework's addDpPa
  // call for a configuration with baseRefuses.
  bool refusesBaseAddDpPa(const PeriphAddr* conf);

  // Triggers and limits.
  void singleQuery(const CharString& address);
  std::vector<CharString> takeSingleQueries();
  void generalQuery();
  bool takeGeneralQuery();
  void setRedundancy(uint32_t value);
  std::optional<uint32_t> takeRedundancyChange();
  void raiseSignal(int sig);
  std::vector<int> takeSignals();
  void setBetweenTurns(DriverPlatform::TurnCallback callback);
  DriverPlatform::TurnCallback betweenTurns();
  void stopAfterTurns(uint64_t turns);
  uint64_t turnLimit();
  void setRunTime(int64_t ms);
  int64_t runTime();

  // Records.
  void recordHook(const char* name);
  void recordToDp(ToDpRecord record);
  void recordToPeriph(ToPeriphRecord record);
  void recordWriteData(WriteDataRecord record);
  std::vector<std::string> hookCalls();
  std::vector<ToDpRecord> toDpCalls();
  std::vector<ToPeriphRecord> toPeriphCalls();
  std::vector<WriteDataRecord> writeDataCalls();
  void clearRecords();
  void keepRecords(bool keep);
  bool keepsRecords() const { return keepRecords_; }

 private:
  std::mutex mutex_;
  std::vector<AddressConfig> added_;
  std::vector<CharString> removed_;
  CharString addressFile_;
  // Compared by pointer identity, not by address contents.
  std::set<const PeriphAddr*> refused_;
  std::vector<CharString> singleQueries_;
  bool generalQuery_ = false;
  uint32_t redundancy_ = 0;
  // Set only when setRedundancy receives a value different from redundancy_; cleared by
  // takeRedundancyChange.
  bool redundancyChanged_ = false;
  std::vector<int> signals_;
  DriverPlatform::TurnCallback betweenTurns_;
  // Zero means no limit on the number of turns.
  uint64_t turnLimit_ = 0;
  int64_t runTime_ = 0;
  // Atomic so the record methods and keepsRecords can read it without the mutex.
  std::atomic<bool> keepRecords_{true};
  RecordRing<std::string> hooks_{DriverPlatform::MAX_RECORDS};
  RecordRing<ToDpRecord> toDp_{DriverPlatform::MAX_RECORDS};
  RecordRing<ToPeriphRecord> toPeriph_{DriverPlatform::MAX_RECORDS};
  RecordRing<WriteDataRecord> writeData_{DriverPlatform::MAX_RECORDS};
};

DriverState& driverState();
