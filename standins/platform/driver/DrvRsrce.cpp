#include "DrvRsrce.hxx"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "DriverState.hxx"

namespace {
std::atomic<DrvRsrce*> g_registered{nullptr};
}  // namespace

DrvRsrce::DrvRsrce() {
  g_registered = this;
}

DrvRsrce::~DrvRsrce() {
  DrvRsrce* self = this;
  g_registered.compare_exchange_strong(self, nullptr);
}

DrvRsrce* DrvRsrce::registered() {
  return g_registered;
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
    driverState().setAddressFile(value);
    return true;
  }
  if (key != "runTime") return false;
  char* end = nullptr;
  const long long ms = strtoll(value.c_str(), &end, 10);
  if (value.isEmpty() || *end != '\0' || ms < 0) {
    fprintf(stderr, "DrvRsrce: runTime '%s' is not a number of milliseconds\n", value.c_str());
  } else {
    driverState().setRunTime(ms);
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
      "  runTime = <ms>         end the main loop after this time (0: run until stopped)\n");
}
