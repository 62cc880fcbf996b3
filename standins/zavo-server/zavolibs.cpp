#include "zavolibs.h"

#include "ServerLibrary.h"
#include "apmDataAccess.h"
#include "qelServer.h"

void zavolibsInit(int, char**) {
  ServerLibrary& library = ServerLibrary::instance();
  library.record("zavolibsInit");
  // The server is made only once, and not while a test holds its creation back.
  if (!library.creationHeld() && theServer == nullptr) theServer = new qelServer;
}

CharString zavolibsGetArgs() {
  ServerLibrary& library = ServerLibrary::instance();
  library.record("zavolibsGetArgs");
  return CharString(library.args().c_str());
}

void zavolibsStart() {
  ServerLibrary& library = ServerLibrary::instance();
  library.record("zavolibsStart");
  if (qelServer* server = theServer) server->serve(true);
  library.start();
  // Listening starts only when a configuration file was given.
  if (!g_sConfigFile.isEmpty()) library.listen(g_sConfigFile.c_str());
}

void zavolibsStop() {
  ServerLibrary& library = ServerLibrary::instance();
  library.record("zavolibsStop");
  library.stop();
  // Sets still queued are answered with "server stopped" once the library has stopped.
  if (qelServer* server = theServer) server->dropSets("server stopped");
}

void zavolibsAttachDda2Prop(apmDataAccess* access) {
  ServerLibrary::instance().record("zavolibsAttachDda2Prop");
  // A null access, or one without a property, is recorded and otherwise ignored.
  if (access != nullptr && access->prop() != nullptr) access->prop()->apm(access);
}
