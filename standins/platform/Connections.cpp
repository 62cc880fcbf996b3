#include "Connections.hxx"

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

#include "WaitForAnswer.hxx"

namespace {

// Identifiers in an order of all their numbers, so that equal ones are found by a search.
bool identifierBefore(const DpIdentifier& a, const DpIdentifier& b) {
  return std::make_tuple(a.getSystem(), a.getDp(), a.getEl(), a.getConfig(), a.getDetail(), a.getAttr(),
                         a.getDpType()) < std::make_tuple(b.getSystem(), b.getDp(), b.getEl(), b.getConfig(),
                                                          b.getDetail(), b.getAttr(), b.getDpType());
}

}  // namespace

size_t Connections::ElementKeyHash::operator()(const ElementKey& key) const {
  const uint64_t place = uint64_t{static_cast<uint32_t>(key.dp)} << 32 | static_cast<uint32_t>(key.element);
  return std::hash<uint64_t>()(place ^ uint64_t{static_cast<uint32_t>(key.system)} * 0x9E3779B97F4A7C15u);
}

void Connections::connect(HotLinkWaitForAnswer* target, std::vector<DpIdentifier> ids) {
  const uint64_t number = nextNumber_++;
  for (const DpIdentifier& id : ids) byElement_.emplace(ElementKey(id), number);
  if (ids.empty()) empty_.push_back(number);
  byTarget_[target].push_back(number);
  connections_.emplace(number, Connection{target, std::move(ids)});
}

void Connections::disconnect(const WaitForAnswer* target, const std::vector<DpIdentifier>& gone) {
  std::vector<DpIdentifier> sorted(gone);
  std::sort(sorted.begin(), sorted.end(), identifierBefore);
  const auto own = byTarget_.find(target);
  if (own != byTarget_.end()) {
    for (const uint64_t number : own->second) {
      std::vector<DpIdentifier>& ids = connections_.at(number).ids;
      std::vector<DpIdentifier> kept;
      for (const DpIdentifier& id : ids) {
        if (!std::binary_search(sorted.begin(), sorted.end(), id, identifierBefore)) {
          kept.push_back(id);
        } else {
          unindex(number, id);
        }
      }
      if (kept.size() == ids.size()) continue;
      ids = std::move(kept);
      if (ids.empty()) empty_.push_back(number);
    }
  }
  const std::vector<uint64_t> ending = std::move(empty_);
  empty_.clear();
  for (const uint64_t number : ending) end(number);
}

bool Connections::endAll(const WaitForAnswer* target) {
  const auto own = byTarget_.find(target);
  if (own == byTarget_.end()) return false;
  for (const uint64_t number : own->second) {
    const auto connection = connections_.find(number);
    for (const DpIdentifier& id : connection->second.ids) unindex(number, id);
    if (connection->second.ids.empty()) empty_.erase(std::find(empty_.begin(), empty_.end(), number));
    connections_.erase(connection);
  }
  byTarget_.erase(own);
  return true;
}

void Connections::clear() {
  connections_.clear();
  byTarget_.clear();
  byElement_.clear();
  empty_.clear();
}

std::vector<const Connections::Connection*> Connections::touchedBy(
    const std::vector<DpIdentifier>& changed) const {
  std::vector<uint64_t> numbers;
  for (const DpIdentifier& id : changed) {
    const auto holding = byElement_.equal_range(ElementKey(id));
    for (auto at = holding.first; at != holding.second; ++at) numbers.push_back(at->second);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<const Connection*> touched;
  for (const uint64_t number : numbers) touched.push_back(&connections_.at(number));
  return touched;
}

void Connections::end(uint64_t number) {
  const auto connection = connections_.find(number);
  const auto own = byTarget_.find(connection->second.target);
  std::vector<uint64_t>& numbers = own->second;
  numbers.erase(std::find(numbers.begin(), numbers.end(), number));
  if (numbers.empty()) byTarget_.erase(own);
  connections_.erase(connection);
}

void Connections::unindex(uint64_t number, const DpIdentifier& id) {
  const auto holding = byElement_.equal_range(ElementKey(id));
  for (auto at = holding.first; at != holding.second; ++at) {
    if (at->second == number) {
      byElement_.erase(at);
      return;
    }
  }
}
