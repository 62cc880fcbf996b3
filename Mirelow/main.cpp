// Mirelow: transfers archived plant values to the logging service through its plug-in.
#include <cstdlib>

#include "ManHooks.h"
#include "ManRoot.h"
#include "ManRsrc.h"
#include "ManSignal.h"
#include "SignalLine.h"

int main(int argc, char** argv) {
  SignalLine::prepare();
  ManSignal::route();
  ManRsrc::init(argc, argv);
  // Never destroyed: the process ends with it.
  auto* root = new ManRoot();
  root->run();
  // The sender ends at the stop flag, or is left behind after 10 s.
  s_Exit = true;
  root->waitForSender(10000);
  std::exit(0);
}
