// The platform's connections: which answer object holds which identifiers, numbered in the
// order made, since hotlinks go out in that order. Indexed by answer object and by element,
// so that a write finds the connections it touches, and a disconnection or an answer object
// that goes finds its own, without looking through all of them. Not guarded: the platform
// locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "DpIdentifier.hxx"

class HotLinkWaitForAnswer;
class WaitForAnswer;

class Connections {
 public:
  struct Connection {
    HotLinkWaitForAnswer* target;
    std::vector<DpIdentifier> ids;
    uint64_t number;  // in the order made
    size_t slot;      // its place among the connections of `target`
  };

  void connect(HotLinkWaitForAnswer* target, std::vector<DpIdentifier> ids);
  // Takes these identifiers (as they are, attributes included) out of the connections of
  // `target`. A connection left without identifiers ends, and so does every other one
  // without identifiers.
  void disconnect(const WaitForAnswer* target, const std::vector<DpIdentifier>& gone);
  // Ends every connection of `target`; false when it had none.
  bool endAll(const WaitForAnswer* target);
  bool isConnected(const WaitForAnswer* target) const { return byTarget_.count(target) > 0; }
  void clear();

  // The connections that hold an element of `changed` (attributes aside), in the order made.
  std::vector<const Connection*> touchedBy(const std::vector<DpIdentifier>& changed) const;

 private:
  // An element, whatever config and attribute an identifier names of it.
  struct ElementKey {
    explicit ElementKey(const DpIdentifier& id)
        : system(id.getSystem()), dp(id.getDp()), element(id.getEl()) {}
    bool operator==(const ElementKey& other) const {
      return system == other.system && dp == other.dp && element == other.element;
    }
    int32_t system;
    int32_t dp;
    int32_t element;
  };
  // Cheap and not throwing: the table keeps no hash beside each entry.
  struct ElementKeyHash {
    size_t operator()(const ElementKey& key) const noexcept;
  };

  // The connections holding an element of `ids`, each once, in the order made.
  std::vector<Connection*> holding(const std::vector<DpIdentifier>& ids) const;
  // Ends a connection that holds no identifier any more.
  void end(Connection* connection);
  void unindex(const Connection* connection, const DpIdentifier& id);

  // By number; a connection stays where it is made until it ends.
  std::unordered_map<uint64_t, Connection> connections_;
  uint64_t nextNumber_ = 1;
  std::unordered_map<const WaitForAnswer*, std::vector<Connection*>> byTarget_;
  // An entry per identifier a connection holds.
  std::unordered_multimap<ElementKey, Connection*, ElementKeyHash> byElement_;
  // Connections holding no identifier: the next disconnection ends them.
  std::vector<Connection*> empty_;
};
