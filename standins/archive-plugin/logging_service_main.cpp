// The logging-service stand-in for the demo: listens on a loopback port (0: any free
// one), answers every delivery from the words given (then "OK"), prints each file it
// receives. The port is decimal digits and nothing else, 0 ... 65535: another text is told
// as written, with the usage line, and the status is 2.
//
//   YundLoggingService <port> [word...]
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DecimalDigits.h"
#include "LoggingService.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
  g_stop = 1;
}

// The port, or false: decimal digits and nothing else (no blank, no sign), 0 ... 65535.
bool portOf(const char* text, uint16_t& port) {
  uint64_t value = 0;
  if (DecimalDigits::read(text, 65535, value) != DecimalDigits::Reading::Number) return false;
  port = static_cast<uint16_t>(value);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  uint16_t port = 0;
  if (argc < 2 || !portOf(argv[1], port)) {
    if (argc >= 2) std::fprintf(stderr, "YundLoggingService: \"%s\" is no port (0 to 65535)\n", argv[1]);
    std::fprintf(stderr, "usage: %s <port> [word...]\n", argv[0]);
    return 2;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  try {
    LoggingService service(port);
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
