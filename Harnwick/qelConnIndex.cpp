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

  // Indexes the entries appended since the last look-up (`keyAt(i)`: entry i's key);
  // starts again after an end or when the list is shorter than what was indexed.
  template <class KeyAt>
  void catchUp(int length, unsigned endsNow, KeyAt keyAt) {
    if (ends != endsNow || indexed > length) {
      positions.clear();
      indexed = 0;
      ends = endsNow;
    }
    for (; indexed < length; ++indexed) positions.emplace(keyAt(indexed), indexed);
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

ListIndex& texts() {
  static ListIndex index;
  return index;
}

ListIndex& devices() {
  static ListIndex index;
  return index;
}

}  // namespace

int qelConnIndex::find(const qelConn& conn) {
  ListIndex& index = connections();
  index.catchUp(theConn.len(), g_ConnEnds, [](int i) {
    qelConn* listed = theConn[i];
    listed->m_Indexed = true;
    return listed->identity();
  });
  return index.find(conn.identity());
}

int qelConnIndex::findText(const std::string& text) {
  ListIndex& index = texts();
  index.catchUp(theConn.len(), g_ConnEnds, [](int i) {
    qelConn* listed = theConn[i];
    listed->m_Indexed = true;
    return std::string(listed->toString(true, true).c_str());
  });
  return index.find(text);
}

qelDev* qelConnIndex::device(const char* name) {
  ListIndex& index = devices();
  index.catchUp(theDev.len(), g_DevEnds, [](int i) { return std::string(theDev.key(i)); });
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
