#ifndef HARNWICK_QELREPLYHANDLER_H
#define HARNWICK_QELREPLYHANDLER_H

#include "CharString.hxx"
#include "kivReplyHandler.h"

class qelConn;

// Receives what the client library reports about one connection, on the
// library's threads: replies become properties on the receive queue, write
// completions and failures set results, losses invalidations. Made by the
// connection for itself; the library's handle deletes it with the connection.
class qelReplyHandler : public kivReplyHandler {
 public:
  explicit qelReplyHandler(qelConn* conn) : m_pConn(conn) {}

  void handleReply(const kivRequest& request, const kivData& value) override;
  void done(const kivRequest& request) override;
  void disconnected(const kivRequest& request) override;
  void reconnected(const kivRequest& request) override;
  void cancelled(const kivRequest& request) override;
  void handleError(const kivRequest& request, const kivException& exception) override;

  qelConn* m_pConn;

 private:
  // What a write result needs of the connection, read under pvssLock, which
  // the main thread holds while it changes the mappings.
  struct Written {
    CharString text;  // the identity text
    bool selected;    // -f selects the connection
    bool output;      // a mapping has direction 1 or 5
  };
  Written written() const;
};

#endif
