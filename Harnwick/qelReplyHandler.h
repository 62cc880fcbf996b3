#ifndef HARNWICK_QELREPLYHANDLER_H
#define HARNWICK_QELREPLYHANDLER_H

#include "kivReplyHandler.h"

class qelConn;

// Receives what the client library reports about one connection, on the
// library's threads. Made by the connection for itself; the library's handle
// deletes it with the connection.
class qelReplyHandler : public kivReplyHandler {
 public:
  explicit qelReplyHandler(qelConn* conn) : m_pConn(conn) {}

  qelConn* m_pConn;
};

#endif
