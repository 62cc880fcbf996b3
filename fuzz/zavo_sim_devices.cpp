// Simulated-device files: any bytes either read into devices or fail with std::runtime_error;
// what was read steps and gives its data sets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "SimFile.h"
#include "SimModel.h"
#include "kivData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SimModel model;
  try {
    model = parseSimDevices(text, "fuzz", 0);
  } catch (const std::runtime_error&) {
    return 0;
  }
  // Four seconds of steps (at most three per property and second), each giving its data set.
  for (int64_t now = 1000; now <= 4000; now += 1000) {
    model.forEach([now](const std::string&, SimDevice&, const std::string&, SimProperty& property) {
      for (int steps = 0; steps < 3 && property.stepIfDue(now); ++steps) {
        std::unique_ptr<kivData> values(property.data());
      }
    });
  }
  return 0;
}
