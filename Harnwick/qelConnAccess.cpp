// The connection's acquisition method, made by the client library.
#include "ManCommon.h"
#include "ManLogLines.h"
#include "qelConn.h"
#include "qelProp.h"

void qelConn::createAccess(int id) {
  // The library reads the property only during the call.
  qelProp prop(this, false);
  // Made aside and swapped in: a thread may be calling the library with the old one.
  apm* made = nullptr;
  try {
    qellib_apmCreate(made, id, &prop);
  } catch (const ManException& e) {
    delete made;
    if (hasKey()) log(ETYP_ANY, toKey() + " - " + e.mess(), true);
    return;
  }
  replaceAccess(made);
}
