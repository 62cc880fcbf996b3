// The rows that the receive and write roads feed in a connection's block and
// in its device's block; each block ignores them while its category is off.
#include "ManLog.h"
#include "qelConn.h"
#include "qelDev.h"

namespace {

// Rows of the connection's block and of the device's block.
constexpr int CONN_CONNECTED_ROW = 2;
constexpr int CONN_DISCONNECTED_ROW = 3;
constexpr int CONN_SENT_ROW = 4;
constexpr int CONN_RECEIVED_ROW = 5;
constexpr int CONN_ERRORS_ROW = 6;
constexpr int DEV_CONNECTED_ROW = 3;
constexpr int DEV_DISCONNECTED_ROW = 4;
constexpr int DEV_SENT_ROW = 5;
constexpr int DEV_RECEIVED_ROW = 6;
constexpr int DEV_ERRORS_ROW = 7;

// A registered connection has both blocks; an unregistered one feeds none.
void feed(const qelConn& conn, double value, int connRow, int devRow) {
  if (conn.m_stKivProp != nullptr) conn.m_stKivProp->set(value, connRow);
  if (conn.m_qelDev != nullptr && conn.m_qelDev->m_stKivDev != nullptr)
    conn.m_qelDev->m_stKivDev->set(value, devRow);
}

}  // namespace

void qelConn::countErrors(double count) const {
  feed(*this, count, CONN_ERRORS_ROW, DEV_ERRORS_ROW);
}

void qelConn::countSent() const {
  feed(*this, 1.0, CONN_SENT_ROW, DEV_SENT_ROW);
}

void qelConn::countReceived() const {
  feed(*this, 1.0, CONN_RECEIVED_ROW, DEV_RECEIVED_ROW);
}

void qelConn::stampConnection(double now) const {
  feed(*this, now, CONN_CONNECTED_ROW, DEV_CONNECTED_ROW);
}

void qelConn::stampDisconnection(double now) const {
  feed(*this, now, CONN_DISCONNECTED_ROW, DEV_DISCONNECTED_ROW);
}
