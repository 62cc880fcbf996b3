/*
 * Base data access that refuses reads and sets with `srvPropEx` and passes every filter; its
 * static members pass the current server's set queue on to the library.
 */
#include "apmDataAccess.h"

#include "ManCommon.h"
#include "zavolibs.h"

void apmDataAccess::get(kivData* out, const kivData*) {
  // With a null output there is nothing to fill, so the call returns without throwing.
  if (out != nullptr) throw srvPropEx("no data access");
}

void apmDataAccess::set(const kivData&, const kivData&, bool) {
  throw srvPropEx("no data access");
}

bool apmDataAccess::resolve(const kivData*) {
  return true;
}

bool apmDataAccess::filter(const kivData&, const kivData*) {
  return true;
}

bool apmDataAccess::has_set(qelProp*& prop, const qelProp::kiv_set*& request) {
  qelServer* server = theServer;
  // Without a server there is no set to hand out.
  return server != nullptr && server->takeSet(prop, request);
}

void apmDataAccess::eof_set(qelProp* prop) {
  if (qelServer* server = theServer) server->finishSet(prop);
}
