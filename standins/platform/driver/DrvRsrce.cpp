#include "DrvRsrce.hxx"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "DecimalDigits.h"
#include "DriverState.hxx"
#include "Platform.hxx"
#include "ReportedText.hxx"

namespace {

// Every resources object alive, oldest first. Function-local, so static objects
// of any unit may register before main, and it outlives them.
struct Registry {
  std::mutex mutex;
  std::vector<DrvRsrce*> alive;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// A program's run that nobody reads the records of keeps none: each value would cost
// a record of the framework's, one of the platform's and an archived value, which in
// the real platform another process keeps.
void keepRecords(const std::string& value) {
  if (value != "0" && value != "1") {
    fprintf(stderr, "DrvRsrce: keepRecords '%s' is neither 0 nor 1\n", reportedText(value).c_str());
    return;
  }
  const bool keep = value == "1";
  driverState().keepRecords(keep);
  Platform::keepRequests(keep);
  Platform::keepArchive(keep);
}

}  // namespace

DrvRsrce::DrvRsrce() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.alive.push_back(this);
}

DrvRsrce::~DrvRsrce() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.alive.erase(std::remove(r.alive.begin(), r.alive.end(), this), r.alive.end());
}

DrvRsrce* DrvRsrce::registered() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.alive.empty() ? nullptr : r.alive.back();
}

int DrvRsrce::getNumberOfDpNames() {
  return 0;
}

const CharString& DrvRsrce::getDpName4Query(int) {
  static const CharString kNone;
  return kNone;
}

bool DrvRsrce::allIdsGot() {
  return true;
}

bool DrvRsrce::setDpIdentifier(const CharString&, const DpIdentifier&) {
  return false;
}

int DrvRsrce::getNumberOfIds2Connect() {
  return 0;
}

const DpIdentifier& DrvRsrce::getId2Connect(int) {
  static const DpIdentifier kNone;
  return kNone;
}

int DrvRsrce::isInternalDpId(const DpIdentifier&) {
  return 0;
}

void DrvRsrce::answer4DpId(const DpIdentifier&, Variable* value) {
  delete value;
}

bool DrvRsrce::commonKeyWord() {
  const CharString& key = getKeyWord();
  const CharString& value = getValue();
  if (key == "addressFile") {
    driverState().setAddressFile(projectFile(value));
    return true;
  }
  if (key == "keepRecords") {
    keepRecords(getValueText());
    return true;
  }
  if (key != "runTime") return false;
  // Whole, as keepRecords: a NUL in it is no digit.
  const std::string& text = getValueText();
  uint64_t ms = 0;
  if (DecimalDigits::read(std::string_view(text), INT64_MAX, ms) == DecimalDigits::Reading::Number) {
    driverState().setRunTime(static_cast<int64_t>(ms));
  } else {
    fprintf(stderr, "DrvRsrce: runTime '%s' is not a number of milliseconds\n", reportedText(text).c_str());
  }
  return true;
}

void DrvRsrce::printHelp() {
  printf(
      "Driver framework:\n"
      "  -num <n>           manager number of the driver\n"
      "  -config <file>     configuration file\n"
      "  -help              this text\n"
      "Keys of the driver's section:\n"
      "  addressFile = <file>   address configurations of the driver\n"
      "  runTime = <ms>         end the main loop after this time (0: run until stopped)\n"
      "  keepRecords = <0|1>    whether the framework and the platform keep their records\n");
}
