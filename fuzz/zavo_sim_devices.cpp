// Simulated-device files: any bytes either read into devices or fail with std::runtime_error;
// what was read steps and gives its data sets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "SimFile.h"
#include "kivData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SimModel model;
  try {
    model = parseSimDevices(text, "fuzz", 0);
  } catch (const std::runtime_error&) {
    return 0;
  }
  for (auto& device : model.devices()) {
    for (auto& property : device.second.properties) {
      for (int64_t now = 0; property.second.stepIfDue(now + 1000); now += 1000) {
        if (now > 3000) break;
      }
      std::unique_ptr<kivData> values(property.second.data());
    }
  }
  return 0;
}
