/*
 * Passes the test controls on to the library singleton and the global server pointer, turning null
 * texts into empty strings.
 */
#include "ZavoServerControls.h"

#include "ServerLibrary.h"
#include "qelServer.h"
#include "zavolibs.h"

void ZavoServerControls::holdServerCreation(bool held) {
  ServerLibrary::instance().holdCreation(held);
}

void ZavoServerControls::createServer() {
  // Creates a server only when none exists, so a repeated call keeps the current one.
  if (theServer == nullptr) theServer = new qelServer;
}

void ZavoServerControls::scriptArgs(const char* text) {
  ServerLibrary::instance().scriptArgs(text != nullptr ? text : "");
}

void ZavoServerControls::failNextUpdate(UpdateFailure failure, const char* text) {
  ServerLibrary::instance().failNextUpdate(failure, text != nullptr ? text : "");
}

std::vector<std::string> ZavoServerControls::calls() {
  return ServerLibrary::instance().calls();
}

void ZavoServerControls::reset() {
  ServerLibrary& library = ServerLibrary::instance();
  // Stops the library first, since the server's destructor expects it stopped.
  library.stop();
  // `exchange` empties `theServer` before the delete, so the destructor's compare-exchange finds
  // nothing left to clear.
  delete theServer.exchange(nullptr);
  library.clear();
  s_Exit = false;
  s_Stop = false;
  g_sConfigFile = "";
  g_manLockDataPeriod = 0;
  g_manMaxAsyncUpdates = 0;
  g_zavoNames = "";
  g_zavoServer = "";
  // Freed with delete[] and nulled, so a later reset does not free them again.
  delete[] g_zavoDataTagName;
  g_zavoDataTagName = nullptr;
  delete[] g_zavoTimeTagName;
  g_zavoTimeTagName = nullptr;
  g_logShowStatistics = 0;
  g_logInTimePeriod = 0;
  g_zavoRbac = "";
  g_zavoClass = "";
  g_logFilter.set(nullptr);
}
