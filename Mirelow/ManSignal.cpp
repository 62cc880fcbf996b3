/*
 * Points the listed signals at the platform's handler and names them. The process ends through an
 * abort function held in an atomic, so a test can swap it while a signal handler may be calling
 * it.
 */
#include "ManSignal.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "Manager.hxx"

namespace ManSignal {

namespace {

// Starts as std::abort; setAbort stores into it, and abortProcess loads it and calls it.
std::atomic<Abort> g_abort{&std::abort};

}  // namespace

void route() {
  for (int sig : {SIGABRT, SIGINT, SIGTERM, SIGFPE, SIGILL, SIGSEGV}) std::signal(sig, &Manager::sigHdl);
}

const char* name(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGTERM:
      return "SIGTERM";
    case SIGABRT:
      return "SIGABRT";
    default:
      return nullptr;
  }
}

bool isFatal(int sig) {
  return sig == SIGFPE || sig == SIGILL || sig == SIGSEGV;
}

void setAbort(Abort abort) {
  // Null falls back to std::abort, so abortProcess always has a function to call.
  g_abort = abort != nullptr ? abort : &std::abort;
}

void abortProcess() {
  g_abort.load()();
}

}  // namespace ManSignal
