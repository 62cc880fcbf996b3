/*
 * Three indexes over theConn (by identity and by text form) and theDev (by name), each made on
 * first use. Every look-up first brings its index up to the list's length, checking an end
 * counter, then searches it. The search is given a function that rebuilds the key at a position
 * from the list itself. Both connection indexes read one counter, so the end of one connection
 * restarts both.
 */
#include "qelConnIndex.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "qelConn.h"
#include "qelDev.h"
#include "qelListIndex.h"

namespace {

// Counted up by the end of an indexed entry; constant-initialised, so the
// lists' destructors at process end may still count.
std::atomic<unsigned> g_ConnEnds{0};
std::atomic<unsigned> g_DevEnds{0};

qelListIndex<>& connections() {
  static qelListIndex<> index;
  return index;
}

qelListIndex<>& texts() {
  static qelListIndex<> index;
  return index;
}

qelListIndex<>& devices() {
  static qelListIndex<> index;
  return index;
}

}  // namespace

int qelConnIndex::find(const qelConn& conn) {
  qelListIndex<>& index = connections();
  auto identityAt = [](int i) { return theConn[i]->identity(); };
  index.catchUp(theConn.len(), g_ConnEnds, [&identityAt](int i) {
    // Records on the connection that an index now holds it.
    theConn[i]->m_Indexed = true;
    return identityAt(i);
  });
  return index.find(conn.identity(), identityAt);
}

int qelConnIndex::findText(const std::string& text) {
  qelListIndex<>& index = texts();
  auto textAt = [](int i) { return std::string(theConn[i]->toString(true, true).c_str()); };
  index.catchUp(theConn.len(), g_ConnEnds, [&textAt](int i) {
    theConn[i]->m_Indexed = true;
    return textAt(i);
  });
  return index.find(text, textAt);
}

qelDev* qelConnIndex::device(const char* name) {
  qelListIndex<>& index = devices();
  auto nameAt = [](int i) { return std::string_view(theDev.key(i)); };
  index.catchUp(theDev.len(), g_DevEnds, nameAt);
  const int found = index.find(name, nameAt);
  if (found >= 0) return theDev.get(found);
  // If theDev.add throws, the unique_ptr frees the new device; after the add, release hands it to
  // the list.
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
