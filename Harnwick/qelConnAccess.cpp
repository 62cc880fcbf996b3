// The connection's acquisition method, made by the client library.
#include "ManCommon.h"
#include "ManLogLines.h"
#include "qelConn.h"
#include "qelProp.h"

void qelConn::createAccess(int id) {
  // The library reads the property only during the call.
  qelProp prop(this, false);
  try {
    qellib_apmCreate(m_Apm, id, &prop);
  } catch (const ManException& e) {
    if (hasKey()) log(ETYP_ANY, toKey() + " - " + e.mess(), true);
  }
}
