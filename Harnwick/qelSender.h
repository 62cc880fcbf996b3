#ifndef HARNWICK_QELSENDER_H
#define HARNWICK_QELSENDER_H

#include <cstdint>
#include <optional>

#include "CharString.hxx"

class kivData;
class qelConnUse;
class qelHWService;
class qelProp;

// The work of the sender thread, one pass at a time, so that the passes can
// run on a virtual clock without the thread: the queued writes go to their
// devices one by one, as sets of their connections, synchronous or
// asynchronous; results and failures become set results. Holds no lock while
// a request is built or sent.
class qelSender {
 public:
  explicit qelSender(qelHWService& service) : m_Service(service) {}

  // Sends the queued properties back to back, in queue order, until none is
  // left, the work procedure is locked or s_Exit is set. The caller holds no lock.
  void pass();

 private:
  void send(const qelProp& prop);
  // The property's tags, in tag-name order, as the entries of `request`; a
  // tag whose holder cannot be inserted is told (for a selected connection)
  // and left out. Gives the number of tags inserted.
  static int request(const qelProp& prop, const std::optional<CharString>& key, kivData& request);
  // A sent property: the sending block, then the connection's and device's rows.
  void counted(const qelConnUse& use, int tags, int64_t start) const;
  // A refused set: the error line for a selected connection, the set result,
  // both error rows, the values invalidated.
  static void failed(const qelConnUse& use, const CharString& text);
  static void trace(const qelConnUse& use, const kivData& request);

  qelHWService& m_Service;
};

#endif
