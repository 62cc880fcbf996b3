#include <pthread.h>

#include <csignal>
#include <cstdlib>

#include "ManRoot.h"
#include "SignalLine.h"
#include "zavolibs.h"

namespace {

void endBySignal(int sig, bool reraise) {
  if (reraise) {
    // The signal is blocked while its handler runs: unblocked, it ends us.
    std::signal(sig, SIG_DFL);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, sig);
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    std::raise(sig);
  }
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

std::atomic<ManRoot::SignalEnd> g_signalEnd{&endBySignal};

struct SignalText {
  int sig;
  const char* text;
  bool reraise;  // a fault: the process ends by the signal itself
};

constexpr SignalText kSignals[] = {
    {SIGINT, "The ZavoServer Manager is being terminated by SIGINT", false},
    {SIGTERM, "The ZavoServer Manager is being terminated by SIGTERM", false},
    {SIGCHLD, "The ZavoServer Manager is being terminated by SIGCHLD", false},
    {SIGILL, "The ZavoServer Manager has been terminated by SIGILL", true},
    {SIGABRT, "The ZavoServer Manager has been terminated by SIGABRT", false},
    {SIGFPE, "The ZavoServer Manager has been terminated by SIGFPE", true},
    {SIGSEGV, "The ZavoServer Manager has been terminated by SIGSEGV", true},
};

}  // namespace

void ManRoot::setSignalEnd(SignalEnd end) {
  g_signalEnd = end != nullptr ? end : &endBySignal;
}

// May run in signal context: only async-signal-safe work.
void ManRoot::signalHandler(int sig) {
  for (const SignalText& known : kSignals) {
    if (known.sig != sig) continue;
    SignalLine::write(TYP_ANY, known.text);
    SignalLine::processInfo(ITYP_DEBUGINFO, "Calling process");
    s_Exit = true;
    g_signalEnd.load()(sig, known.reraise);
    return;
  }
  SignalLine::write(TYP_ANY, "The ZavoServer Manager has got an unknown signal");
  Manager::signalHandler(sig);
}
