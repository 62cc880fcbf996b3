#include "qelConnIndex.h"

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>

#include "qelConn.h"
#include "qelDev.h"

namespace {

// Counted up by the end of an indexed entry; constant-initialised, so the
// lists' destructors at process end may still count.
std::atomic<unsigned> g_ConnEnds{0};
std::atomic<unsigned> g_DevEnds{0};

// Positions of one list's entries by key; the first entry of a key counts.
struct ListIndex {
  std::unordered_map<std::string, int> positions;
  int indexed = 0;
  unsigned ends = 0;

  // Starts again after an end or when the list is shorter than what was indexed.
  void check(int length, unsigned endsNow) {
    if (ends == endsNow && indexed <= length) return;
    positions.clear();
    indexed = 0;
    ends = endsNow;
  }

  int find(const std::string& key) const {
    const auto found = positions.find(key);
    return found != positions.end() ? found->second : -1;
  }
};

ListIndex& connections() {
  static ListIndex index;
  return index;
}

ListIndex& devices() {
  static ListIndex index;
  return index;
}

// Indexes the devices appended since the last look-up.
ListIndex& devicesNow() {
  ListIndex& index = devices();
  index.check(theDev.len(), g_DevEnds);
  for (; index.indexed < theDev.len(); ++index.indexed)
    index.positions.emplace(theDev.key(index.indexed), index.indexed);
  return index;
}

}  // namespace

int qelConnIndex::find(const qelConn& conn) {
  ListIndex& index = connections();
  index.check(theConn.len(), g_ConnEnds);
  for (; index.indexed < theConn.len(); ++index.indexed) {
    qelConn* listed = theConn[index.indexed];
    listed->m_Indexed = true;
    index.positions.emplace(listed->identity(), index.indexed);
  }
  return index.find(conn.identity());
}

qelDev* qelConnIndex::device(const char* name) {
  ListIndex& index = devicesNow();
  const int found = index.find(name);
  if (found >= 0) return theDev.get(found);
  auto device = std::make_unique<qelDev>(name);
  theDev.add(name, device.get());
  return device.release();
}

void qelConnIndex::forgetConnections() {
  ++g_ConnEnds;
}

void qelConnIndex::forgetDevices() {
  ++g_DevEnds;
}
