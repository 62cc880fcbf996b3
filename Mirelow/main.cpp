// Mirelow: transfers archived plant values to the logging service through its plug-in.
#include <cstdlib>

#include "ManHooks.h"
#include "ManRoot.h"
#include "ManRsrc.h"
#include "ManSignal.h"
#include "SignalLine.h"

#ifdef _WIN32
#include "ManArguments.h"
#endif

namespace {

// The arguments are UTF-8 text.
int run(int& argc, char** argv) {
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

}  // namespace

#ifdef _WIN32
// The command line as wide text (linked with -municode): a project path outside the ANSI
// code page reaches the start-up whole.
extern "C" int wmain(int argc, wchar_t** argv) {
  ManArguments arguments(argc, argv);
  return run(arguments.count(), arguments.values());
}
#else
int main(int argc, char** argv) {
  return run(argc, argv);
}
#endif
