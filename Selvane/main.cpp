#include <csignal>
#include <cstdlib>

#include "ManRoot.h"
#include "ManRsrc.h"

int main(int argc, char** argv) {
  for (int sig : {SIGABRT, SIGINT, SIGTERM, SIGFPE, SIGILL, SIGSEGV, SIGCHLD}) std::signal(sig, Manager::sigHdl);
  ManRsrc::init(argc, argv);
  (new ManRoot(argc, argv))->run();
  std::exit(0);
}
