#include "PropertyName.h"

#include "qelServer.h"
#include "zavolibs.h"

CharString propertyName(const qelProp* prop) {
  const qelServer* server = theServer;
  const char* device = server != nullptr ? server->dev(prop->dev())->name() : "";
  return CharString(device) + "$" + prop->name();
}
