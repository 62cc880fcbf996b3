#ifndef HARNWICK_QELCONNUSE_H
#define HARNWICK_QELCONNUSE_H

#include <memory>
#include <optional>

#include "CharString.hxx"

class apm;
class imapHw2Kiv;
class qelConn;

// One library call with a connection's acquisition object and a mapping,
// its first one unless told otherwise.
// Made under pvssLock, it takes them with the connection's texts and pins the
// connection, so that what the main thread replaces or removes meanwhile is
// retired instead of freed; going, it unpins (pvssLock must then be free).
class qelConnUse {
 public:
  // Caller holds pvssLock.
  explicit qelConnUse(qelConn& conn);
  qelConnUse(qelConn& conn, const imapHw2Kiv* mapping);
  // Takes pvssLock for a moment; null when the connection has no mapping.
  static std::unique_ptr<qelConnUse> take(qelConn& conn);
  ~qelConnUse();
  qelConnUse(const qelConnUse&) = delete;
  qelConnUse& operator=(const qelConnUse&) = delete;

  qelConn& conn;
  apm& access;
  // Null when the connection has no mapping.
  const imapHw2Kiv* first;
  // The key text when -f selects the connection.
  std::optional<CharString> key;
  // The identity text.
  CharString text;
};

#endif
