#ifndef ZAVO_CLIENT_SIMGENERATOR_H
#define ZAVO_CLIENT_SIMGENERATOR_H

#include <memory>
#include <vector>

#include "SimValue.h"

// What moves a simulated tag's value once per period of its property.
class SimGenerator {
 public:
  virtual ~SimGenerator() = default;
  // True when the value changed.
  virtual bool step(SimValue& value) = 0;

  // The value stays as it is (a set still changes it).
  static std::unique_ptr<SimGenerator> constant();
  // The value counts on by `step` (SimValue::add) from wherever it stands.
  static std::unique_ptr<SimGenerator> counter(double step);
  // The value takes the items in turn, starting with the first, over and over.
  static std::unique_ptr<SimGenerator> list(std::vector<SimValue> items);
};

#endif
