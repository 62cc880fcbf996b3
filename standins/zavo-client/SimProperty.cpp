/*
 * Holds one simulated property's tags and its step timing. Each due step moves every tag through
 * its generator and sets the stamp to the instant that fell due, while addTag and set change
 * values directly. m_Version counts those changes so callers can tell whether values moved. data,
 * fill and refill turn the tags plus the stamp into a kivData.
 */
#include "SimProperty.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "kivData.h"

SimProperty::SimProperty(int64_t periodMs, int64_t startMs) : SimProperty(periodMs, startMs, periodMs) {}

SimProperty::SimProperty(int64_t periodMs, int64_t startMs, int64_t firstStepMs)
    : m_PeriodMs(periodMs), m_NextDueMs(startMs + firstStepMs), m_StampMs(startMs) {
  if (periodMs < 1 || periodMs > kMaxPeriodMs) throw std::invalid_argument("bad period");
  if (firstStepMs < 1 || firstStepMs > periodMs) throw std::invalid_argument("bad first step");
}

void SimProperty::addTag(const std::string& name, SimValue value, std::unique_ptr<SimGenerator> generator) {
  if (Tag* existing = find(name)) {
    existing->value = std::move(value);
    existing->generator = std::move(generator);
  } else {
    m_Tags.push_back({name, std::move(value), std::move(generator)});
  }
  ++m_Version;
}

bool SimProperty::stepIfDue(int64_t nowMs) {
  // Only one period is stepped per call, and the stamp is the due instant, not nowMs: a call at
  // 5350 for a step due at 5300 stamps 5300, and the next step falls due at 6300.
  if (m_NextDueMs > nowMs) return false;
  for (Tag& tag : m_Tags) {
    if (tag.generator->step(tag.value)) ++m_Version;
  }
  m_StampMs = m_NextDueMs;
  m_NextDueMs += m_PeriodMs;
  return true;
}

kivData* SimProperty::data() const {
  auto data = std::make_unique<kivData>();
  fill(*data);
  return data.release();
}

void SimProperty::fill(kivData& data) const {
  for (const Tag& tag : m_Tags) tag.value.insertInto(data, tag.name.c_str());
  data.insert(STAMP_TAG, static_cast<longlong>(m_StampMs));
}

void SimProperty::refill(kivData& data) const {
  bool same = data.size() == static_cast<int>(m_Tags.size()) + 1;
  for (int i = 0; same && i < data.size(); ++i) {
    const char* name = static_cast<size_t>(i) < m_Tags.size() ? m_Tags[i].name.c_str() : STAMP_TAG;
    same = std::strcmp(static_cast<const kivDataEntry*>(data.elementAt(i))->tag(), name) == 0;
  }
  if (!same) data.removeAll();
  fill(data);
}

std::string SimProperty::set(const kivData& request, const char* ignored) {
  // Every entry is checked before any tag changes, so one refused entry leaves all tags untouched;
  // a value equal to the current one does not raise the version.
  std::vector<std::pair<Tag*, SimValue>> changes;
  for (int i = 0; i < request.size(); ++i) {
    const auto* entry = static_cast<const kivDataEntry*>(request.elementAt(i));
    if (std::string(entry->tag()) == ignored) continue;
    Tag* tag = find(entry->tag());
    if (tag == nullptr) return std::string("unknown tag ") + entry->tag();
    if (entry->getValueType() != tag->value.type()) return std::string("type mismatch on tag ") + entry->tag();
    changes.emplace_back(tag, SimValue::of(*entry));
  }
  for (auto& change : changes) {
    if (change.first->value == change.second) continue;
    change.first->value = std::move(change.second);
    ++m_Version;
  }
  return std::string();
}

SimProperty::Tag* SimProperty::find(const std::string& name) {
  for (Tag& tag : m_Tags) {
    if (tag.name == name) return &tag;
  }
  return nullptr;
}
