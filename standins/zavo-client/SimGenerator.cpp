#include "SimGenerator.h"

#include <stdexcept>
#include <utility>

namespace {

class Constant : public SimGenerator {
 public:
  void step(SimValue&) override {}
};

class Counter : public SimGenerator {
 public:
  explicit Counter(double step) : m_Step(step) {}
  void step(SimValue& value) override { value.add(m_Step); }

 private:
  double m_Step;
};

class List : public SimGenerator {
 public:
  explicit List(std::vector<SimValue> items) : m_Items(std::move(items)) {}
  void step(SimValue& value) override {
    value = m_Items[m_Next];
    m_Next = (m_Next + 1) % m_Items.size();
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
