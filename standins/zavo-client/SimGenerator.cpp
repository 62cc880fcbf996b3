/*
 * Gives three ways of moving a value, hidden behind the factories. Each step changes the value in
 * place and reports whether it changed.
 */
#include "SimGenerator.h"

#include <stdexcept>
#include <utility>

namespace {

class Constant : public SimGenerator {
 public:
  bool step(SimValue&) override { return false; }
};

class Counter : public SimGenerator {
 public:
  explicit Counter(double step) : m_Step(step) {}
  bool step(SimValue& value) override { return value.add(m_Step); }

 private:
  double m_Step;
};

class List : public SimGenerator {
 public:
  explicit List(std::vector<SimValue> items) : m_Items(std::move(items)) {}
  bool step(SimValue& value) override {
    const SimValue& next = m_Items[m_Next];
    // list() refuses an empty vector, so the modulo never divides by zero.
    m_Next = (m_Next + 1) % m_Items.size();
    // An item equal to the current value counts as no change: with the items {1, 1, 2}, starting
    // from 1, the first two steps report false.
    if (value == next) return false;
    value = next;
    return true;
  }

 private:
  std::vector<SimValue> m_Items;
  size_t m_Next = 0;
};

}  // namespace

std::unique_ptr<SimGenerator> SimGenerator::constant() {
  return std::make_unique<Constant>();
}

std::unique_ptr<SimGenerator> SimGenerator::counter(double step) {
  return std::make_unique<Counter>(step);
}

std::unique_ptr<SimGenerator> SimGenerator::list(std::vector<SimValue> items) {
  if (items.empty()) throw std::invalid_argument("empty list");
  return std::make_unique<List>(std::move(items));
}
