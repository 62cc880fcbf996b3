// The main loop: client sets into the datapoint elements, statistics,
// platform dispatch and the alive counter.
#include "ManRoot.h"
#include "PropertyName.h"
#include "apmDataAccess.h"
#include "qelServer.h"
#include "zavolibs.h"

void ManRoot::serve() {
  while (!s_Exit) turn();
}

void ManRoot::turn() {
  // Every set queued before the drain ends is applied, whatever `s_Exit` says.
  qelProp* prop = nullptr;
  const qelProp::kiv_set* request = nullptr;
  while (apmDataAccess::has_set(prop, request)) {
    applySet(prop, request->data, request->context);
    apmDataAccess::eof_set(prop);
  }
  if (const qelServer* server = theServer) {
    m_stPvss->set(static_cast<double>(server->updateQueueSize()), ROW_UPDATE_QUEUE);
    m_stPvss->set(static_cast<double>(server->setQueueSize()), ROW_SET_QUEUE);
  }
  if (m_stPvss->set(false)) m_stPvss->show();
  dpeAnswer::Dispatch(1);
  parse();
}

void ManRoot::applySet(qelProp* prop, const kivData& value, const kivData& context) {
  try {
    apmDataAccess* access = prop->apm();
    // A property without data access has no description either.
    if (access == nullptr) throw 0;
    access->set(value, context, true);
  } catch (const ManException& ex) {
    log(ETYP_ANY, ex.mess(), true);
  } catch (int) {
    log(ETYP_ANY, propertyName(prop) + " - no description", true);
  }
}
