// A demo broker on loopback: prints every message it receives and ends after
// the expected number of messages (or after 20 s without them).
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

#include "LoopbackBroker.h"

namespace {

// The head as received, with the password's value masked.
std::string shownHead(std::string head) {
  const std::string key = "\r\nX-JMS-Password: ";
  const std::size_t at = head.find(key);
  if (at == std::string::npos) return head;
  const std::size_t start = at + key.size();
  const std::size_t end = std::min(head.find("\r\n", start), head.size());
  return head.replace(start, end - start, end - start, '*');
}

void usage(const char* program) {
  std::fprintf(stderr, "usage: %s --address-file <path> [--messages <count>]\n", program);
}

}  // namespace

int main(int argc, char** argv) {
  std::string addressFile;
  std::size_t messages = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--address-file") == 0) {
      addressFile = argv[i + 1];
    } else if (std::strcmp(argv[i], "--messages") == 0) {
      // The whole text in decimal digits: no blank, sign or text after them.
      const char* text = argv[i + 1];
      const char* last = text + std::strlen(text);
      const std::from_chars_result read = std::from_chars(text, last, messages);
      if (read.ptr == text || read.ptr != last || read.ec != std::errc()) {
        std::fprintf(stderr, "demo broker: --messages \"%s\" is no count of messages\n", text);
        usage(argv[0]);
        return 2;
      }
    }
  }
  if (addressFile.empty()) {
    usage(argv[0]);
    return 2;
  }
  try {
    loopback::LoopbackBroker broker("127.0.0.1");
    std::mutex output;
    broker.setOnRequest([&output](const std::string& raw) {
      const std::lock_guard<std::mutex> lock(output);
      const loopback::Request request = loopback::splitRequest(raw);
      std::printf("==== demo broker received a message for %s\n%s\n\n%s\n\n",
                  request.header("X-JMS-DestinationTopic").c_str(), shownHead(request.head).c_str(),
                  request.body.c_str());
      std::fflush(stdout);
    });
    // Written whole under another name first, so that readers never see half of it.
    const std::string partial = addressFile + ".partial";
    FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr || std::fprintf(file, "%s\n", broker.address().c_str()) < 0 ||
        std::fclose(file) != 0 || std::rename(partial.c_str(), addressFile.c_str()) != 0) {
      std::perror(addressFile.c_str());
      return 1;
    }
    std::printf("==== demo broker listening on %s\n", broker.address().c_str());
    std::fflush(stdout);
    if (!broker.waitForConnections(messages, std::chrono::seconds(20)) || broker.requestCount() < messages) {
      std::fprintf(stderr, "demo broker: expected %zu messages, received %zu\n", messages,
                   broker.requestCount());
      return 1;
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "demo broker: %s\n", error.what());
    return 1;
  }
}
