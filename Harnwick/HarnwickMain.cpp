/*
 * Starts the driver: reads the resources, refuses without a driver config section or database
 * name, prints help on request, and otherwise creates the driver, installs the signal handlers and
 * runs its main procedure.
 */
#include "HarnwickMain.h"

#include <csignal>

#include "ErrHdl.hxx"
#include "ManLogLines.h"
#include "SignalLine.h"
#include "qelDrvManager.h"
#include "qelDrvRsrce.h"

namespace {

// Reports why the driver does not start and ends the process with 1.
int refuse(const char* text) {
  log(ETYP_ANY, text, true);
  ErrHdl::error(0, 2, 28, text);
  Manager::exit(1);
  return 1;
}

}  // namespace

int harnwickMain(int argc, char* argv[]) {
  theRsrc.init(argc, argv);
  if (!qelDrvRsrce::gotDriverConfig()) return refuse("Problems extracting a corresponding section of pvss config");
  if (!qelDrvRsrce::gotDriverDb()) return refuse("Problems extracting DB name of the driver");
  // Checked after the two config checks, so asking for help without a config section is still
  // refused.
  if (Resources::helpFlag()) {
    DrvRsrce::printHelp();
    return 0;
  }
  SignalLine::prepare();
  theDriver = new qelDrvManager;
  for (int sig : {SIGABRT, SIGINT, SIGTERM, SIGFPE, SIGILL, SIGSEGV}) std::signal(sig, Manager::sigHdl);
  theDriver->mainProcedure(argc, argv);
  return 0;
}
