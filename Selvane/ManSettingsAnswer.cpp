#include "ManSettingsAnswer.h"

namespace {
constexpr int DPE_INT = 3;
}

ManSettingsAnswer::Point& ManSettingsAnswer::newPoint() {
  m_Points.push_back(std::make_unique<Point>());
  Point& point = *m_Points.back();
  // The holder writes into the point's own integer, which stays in place.
  point.holder.type = DPE_INT;
  point.holder.pInt = &point.value;
  point.holder.size = 1;
  point.holder.lock = true;
  return point;
}

void ManSettingsAnswer::add(const CharString& name, int64_t& destination) {
  Point& point = newPoint();
  point.wide = &destination;
  dpeAnswer::add(name, &point.holder);
}

void ManSettingsAnswer::add(const CharString& name, int& destination) {
  Point& point = newPoint();
  point.narrow = &destination;
  dpeAnswer::add(name, &point.holder);
}

void ManSettingsAnswer::modify(DpIdentifier&, dpe_vars* value) {
  for (const auto& point : m_Points) {
    if (&point->holder != value) continue;
    if (point->wide != nullptr) *point->wide = point->value;
    if (point->narrow != nullptr) *point->narrow = point->value;
  }
}
