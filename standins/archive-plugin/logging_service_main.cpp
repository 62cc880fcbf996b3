// The logging-service stand-in for the demo: listens on a loopback port (0: any free
// one), answers every delivery from the words given (then "OK"), prints each file it
// receives. A port that is not 0 ... 65535 gets the usage line and status 2.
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
  char* end = nullptr;
  const long port = argc >= 2 ? std::strtol(argv[1], &end, 10) : -1;
  if (argc < 2 || end == argv[1] || *end != '\0' || port < 0 || port > 65535) {
    std::fprintf(stderr, "usage: %s <port> [word...]\n", argv[0]);
    return 2;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  try {
    LoggingService service(static_cast<uint16_t>(port));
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
