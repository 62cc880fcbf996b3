// The logging-service stand-in for the demo: listens on a loopback port, answers
// every delivery from the words given (then "OK"), prints each file it receives.
//
//   YundLoggingService <port> [word...]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LoggingService.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
  g_stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <port> [word...]\n", argv[0]);
    return 2;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  try {
    LoggingService service(static_cast<uint16_t>(std::atoi(argv[1])));
    service.script(std::vector<std::string>(argv + 2, argv + argc));
    std::printf("logging service on 127.0.0.1:%u\n", static_cast<unsigned>(service.port()));
    std::fflush(stdout);
    size_t shown = 0;
    while (!g_stop) {
      service.waitForDeliveries(service.deliveries() + 1, std::chrono::milliseconds(100));
      const std::vector<ReceivedFile> files = service.received();
      for (; shown < files.size(); ++shown) {
        std::printf("received %s (%zu bytes)\n", files[shown].name.c_str(), files[shown].content.size());
        std::fflush(stdout);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
