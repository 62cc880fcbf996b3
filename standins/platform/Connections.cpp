/*
 * Keeps three indexes over the same connections: connections_ owns each one by number, byTarget_
 * lists each target's connections by slot, and byElement_ maps an element to every connection
 * naming it. connect fills all three and adds a platform hold per connection. disconnect and
 * endAll first unindex identifiers, then erase connections and release their holds.
 */
#include "Connections.hxx"

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

#include "PlatformHolds.hxx"

namespace {

// Identifiers in an order of all their numbers, so that equal ones are found by a search.
bool identifierBefore(const DpIdentifier& a, const DpIdentifier& b) {
  // Comparing every number, attribute and type included, makes disconnect match identifiers
  // exactly, unlike the element-only index.
  return std::make_tuple(a.getSystem(), a.getDp(), a.getEl(), a.getConfig(), a.getDetail(), a.getAttr(),
                         a.getDpType()) < std::make_tuple(b.getSystem(), b.getDp(), b.getEl(), b.getConfig(),
                                                          b.getDetail(), b.getAttr(), b.getDpType());
}

}  // namespace

size_t Connections::ElementKeyHash::operator()(const ElementKey& key) const noexcept {
  // The dp and element fill the two halves of one 64-bit word, and the multiplied system number is
  // XORed in before hashing.
  const uint64_t place = uint64_t{static_cast<uint32_t>(key.dp)} << 32 | static_cast<uint32_t>(key.element);
  return std::hash<uint64_t>()(place ^ uint64_t{static_cast<uint32_t>(key.system)} * 0x9E3779B97F4A7C15u);
}

void Connections::connect(HotLinkWaitForAnswer* target, std::vector<DpIdentifier> ids) {
  const uint64_t number = nextNumber_++;
  std::vector<Connection*>& own = byTarget_[target];
  // Nodes of an unordered_map do not move on rehash, so the pointers kept in byTarget_ and
  // byElement_ stay valid until the entry is erased.
  Connection& connection =
      connections_.emplace(number, Connection{target, std::move(ids), number, own.size()}).first->second;
  own.push_back(&connection);
  PlatformHolds::add(target);
  for (const DpIdentifier& id : connection.ids) byElement_.emplace(ElementKey(id), &connection);
  // A connection made without identifiers waits in empty_ and ends at the next disconnect,
  // whatever its target.
  if (connection.ids.empty()) empty_.push_back(&connection);
}

void Connections::disconnect(const WaitForAnswer* target, const std::vector<DpIdentifier>& gone) {
  std::vector<DpIdentifier> sorted(gone);
  std::sort(sorted.begin(), sorted.end(), identifierBefore);
  for (Connection* connection : holding(gone)) {
    if (connection->target != target) continue;
    std::vector<DpIdentifier>& ids = connection->ids;
    // Identifiers in `gone` move to the back while the rest keep their order, so they can be
    // unindexed and erased together.
    const auto kept = std::stable_partition(ids.begin(), ids.end(), [&sorted](const DpIdentifier& id) {
      return !std::binary_search(sorted.begin(), sorted.end(), id, identifierBefore);
    });
    for (auto taken = kept; taken != ids.end(); ++taken) unindex(connection, *taken);
    ids.erase(kept, ids.end());
    if (ids.empty()) empty_.push_back(connection);
  }
  // This also ends connections that were left empty earlier or for other targets; clear() leaves
  // empty_ empty after the move.
  const std::vector<Connection*> ending = std::move(empty_);
  empty_.clear();
  for (Connection* connection : ending) end(connection);
}

bool Connections::endAll(const WaitForAnswer* target) {
  const auto own = byTarget_.find(target);
  if (own == byTarget_.end()) return false;
  for (const Connection* connection : own->second) {
    for (const DpIdentifier& id : connection->ids) unindex(connection, id);
    // Once the connection is erased, an entry left in empty_ would point at freed memory.
    if (connection->ids.empty()) empty_.erase(std::find(empty_.begin(), empty_.end(), connection));
    connections_.erase(connection->number);
  }
  // One hold per connection, matching the add in connect, is released in one call.
  PlatformHolds::remove(target, own->second.size());
  byTarget_.erase(own);
  return true;
}

void Connections::clear() {
  for (const auto& own : byTarget_) PlatformHolds::remove(own.first, own.second.size());
  connections_.clear();
  byTarget_.clear();
  byElement_.clear();
  empty_.clear();
}

std::vector<const Connections::Connection*> Connections::touchedBy(
    const std::vector<DpIdentifier>& changed) const {
  const std::vector<Connection*> found = holding(changed);
  return std::vector<const Connection*>(found.begin(), found.end());
}

std::vector<Connections::Connection*> Connections::holding(const std::vector<DpIdentifier>& ids) const {
  std::vector<Connection*> found;
  for (const DpIdentifier& id : ids) {
    const auto holders = byElement_.equal_range(ElementKey(id));
    for (auto at = holders.first; at != holders.second; ++at) found.push_back(at->second);
  }
  const auto byNumber = [](const Connection* a, const Connection* b) { return a->number < b->number; };
  std::sort(found.begin(), found.end(), byNumber);
  // Sorting by number puts duplicates of the same connection side by side, so unique removes them.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

void Connections::end(Connection* connection) {
  const auto own = byTarget_.find(connection->target);
  std::vector<Connection*>& slots = own->second;
  // The last of the target's connections takes the slot of the one that ends.
  Connection* last = slots.back();
  // For example, with slots A, B, C, ending A moves C into slot 0, leaving C, B.
  slots[connection->slot] = last;
  last->slot = connection->slot;
  slots.pop_back();
  PlatformHolds::remove(connection->target);
  if (slots.empty()) byTarget_.erase(own);
  connections_.erase(connection->number);
}

void Connections::unindex(const Connection* connection, const DpIdentifier& id) {
  const auto holders = byElement_.equal_range(ElementKey(id));
  for (auto at = holders.first; at != holders.second; ++at) {
    if (at->second == connection) {
      byElement_.erase(at);
      return;
    }
  }
}
