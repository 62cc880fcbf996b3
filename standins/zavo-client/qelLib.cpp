/*
 * Implements the library's entry points over the simulated library: access methods are looked up
 * and made through SimAccess, and tag conversion methods come from a fixed table of two names.
 * qellib_apmCreate prepares the library for the property, then builds and initialises the method
 * and offers its watchdog, and only after that replaces the slot's old method.
 */
#include "qelLib.h"

#include <cstring>
#include <memory>
#include <string>

#include "ManCommon.h"
#include "SimAccess.h"
#include "SimLibrary.h"

namespace {

// Both tag conversion methods only keep their argument.
const char* const kConversions[] = {"default", "plain"};
// Must equal the number of names in kConversions, since it bounds both the look-up and the range
// check on creation.
constexpr int kConversionCount = 2;

}  // namespace

void qellib_Init(iqelDriver* driver) {
  SimLibrary::instance().init(driver);
}

const char* qellib_Help() {
  return "Zavo client library (simulated devices)\n"
         "  access methods: default, indexed (the first tag qualifier numbers the element)\n"
         "  tag conversion methods: default, plain\n"
         "  zavoSimFile = <file>: the simulated devices";
}

int qellib_apmInfo(const char* name) {
  return SimAccess::idOf(name);
}

const char* qellib_apmInfo(int id) {
  return SimAccess::nameOf(id);
}

int qellib_tcmInfo(const char* name) {
  if (name == nullptr) return -1;
  for (int id = 0; id < kConversionCount; ++id) {
    if (std::strcmp(name, kConversions[id]) == 0) return id;
  }
  return -1;
}

tcm* qellib_tcmCreate(int id, const char* argument) {
  if (id < 0 || id >= kConversionCount) {
    throw ManException(("qellib_tcmCreate: unknown tag conversion method " + std::to_string(id)).c_str());
  }
  return new tcm(id, argument);
}

void qellib_apmCreate(apm*& slot, int id, const iqelProp* prop) {
  SimLibrary& library = SimLibrary::instance();
  library.prepareAccess(prop);
  std::unique_ptr<SimAccess> made(SimAccess::make(id, *prop));
  if (!made) throw ManException(("qellib_apmCreate: unknown access method " + std::to_string(id)).c_str());
  made->initialise();
  library.offerWatchdog(*prop);
  // Reached only when every step above succeeded, so a throw leaves the slot's old method in
  // place, while the unique_ptr frees the half-made one.
  delete slot;
  slot = made.release();
}
