// Selvane's description file: any bytes are loaded by the manager with both
// stand-ins in-process; every description built sits at its own index of the
// manager's list and the result is 0 or -1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../Selvane/tests/PlantStore.h"
#include "ManClock.h"
#include "ManCommon.h"
#include "ManDesc.h"
#include "ManRoot.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "ScratchFile.h"
#include "ZavoServerControls.h"
#include "qelServer.h"
#include "zavolibs.h"

namespace {

constexpr int64_t START_MS = 1329942208045;

void freshStandIns() {
  Platform::reset();
  ZavoServerControls::reset();
  PlatformClock::useVirtual(START_MS);
  ManClock::bind(&PlatformClock::nowMs);
  Platform::store().loadText(plantStore(), "fuzz");
  g_zavoDataTagName = common::strdup("value");
  g_zavoTimeTagName = common::strdup("stamp");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFile scratch("selvane-descriptions");
  freshStandIns();
  ManRoot root(0, nullptr);
  zavolibsInit(0, nullptr);
  root.g_manConfigPath = scratch.write(data, size).c_str();
  const int result = root.config();
  if (result != 0 && result != -1) std::abort();
  for (int i = 0; i < root.gc_DPEs.len(); ++i) {
    const auto* desc = dynamic_cast<const ManDesc*>(root.gc_DPEs.get(i));
    if (desc == nullptr || desc->kivProperty()->desc() != i) std::abort();
  }
  // The library's objects go first, as when the manager ends.
  ZavoServerControls::reset();
  return 0;
}
