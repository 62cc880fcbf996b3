// Pushes per second of one fault state to a loopback broker that answers 200:
// the alarm library against libcurl posting the same request (one connection
// per request in both). Goal: at least libcurl's rate.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <string>

#include "LoopbackBroker.h"
#include "RatioReporter.h"
#include "vorla.h"
#include "vorla_state.h"

namespace {

// A function-local static, made on first use, so both benchmarks talk to the same broker and curl
// posts to the address the library used.
loopback::LoopbackBroker& broker() {
  static loopback::LoopbackBroker instance("127.0.0.1");
  return instance;
}

// snprintf cuts each name to its array's size and always ends it with a terminator.
vorla_faultstate oneFaultState() {
  vorla_faultstate state;
  vorla_init_faultstate(&state);
  std::snprintf(state.family, sizeof state.family, "COOLING");
  std::snprintf(state.member, sizeof state.member, "PUMP_07");
  state.code = 12;
  state.descriptor = VORLA_ACTIVE;
  return state;
}

bool initLibrary() {
  // The reset before each init means each benchmark starts the library afresh; only a return of 0
  // counts as success.
  tindraw_reset();
  return vorla_init(broker().address().c_str(), "bench", "secret", 5) == 0;
}

void BM_TindrawPush(benchmark::State& state) {
  broker().setRecording(false);
  // Skipping before the loop means Google Benchmark never enters the timed loop.
  if (!initLibrary()) state.SkipWithError("vorla_init failed");
  const vorla_faultstate fault = oneFaultState();
  for (auto _ : state) {
    if (vorla_push(1, &fault, "bench") != 0) {
      state.SkipWithError("push failed");
      break;
    }
  }
  // Setting the items processed makes the report show pushes per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TindrawPush)->UseRealTime();

// The head lines and body of one request the library sends.
loopback::Request recordedRequest() {
  // Recording is on for one push only, so curl can replay that exact request.
  broker().setRecording(true);
  const vorla_faultstate fault = oneFaultState();
  if (!initLibrary() || vorla_push(1, &fault, "bench") != 0) return {};
  broker().waitForConnections(broker().requestCount(), std::chrono::seconds(5));
  broker().setRecording(false);
  const std::vector<std::string> requests = broker().requests();
  // The last request recorded is split into head lines and body; when nothing was recorded, an
  // empty Request is returned.
  return requests.empty() ? loopback::Request{} : loopback::splitRequest(requests.back());
}

// Returning size * count tells libcurl that every byte was taken; returning less would abort the
// transfer.
size_t discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

void BM_CurlPost(benchmark::State& state) {
  const loopback::Request request = recordedRequest();
  if (request.body.empty()) state.SkipWithError("no request recorded");
  curl_slist* headers = nullptr;
  // Every head line but the request line and the length, which curl writes.
  for (std::size_t start = request.head.find("\r\n") + 2; start < request.head.size() + 2;) {
    // The last line has no CRLF and ends at the head's size. Then start becomes size + 2, which
    // stops the loop; for a 21-byte head whose last line starts at 17, start becomes 23.
    std::size_t end = request.head.find("\r\n", start);
    if (end == std::string::npos) end = request.head.size();
    const std::string line = request.head.substr(start, end - start);
    // rfind at position 0 tests for a prefix, and the match is case-sensitive.
    if (line.rfind("Content-length:", 0) != 0) headers = curl_slist_append(headers, line.c_str());
    start = end + 2;
  }
  // A header with an empty value makes libcurl leave out its own header of that name.
  headers = curl_slist_append(headers, "Accept:");
  headers = curl_slist_append(headers, "Host:");
  CURL* curl = curl_easy_init();
  const std::string url = "http://" + broker().address() + "/ZAVO";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // HTTP 1.0, together with a fresh connection that is forbidden to be reused, gives one
  // connection per request, as the library uses.
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
  // Turns off Nagle's algorithm, so the small post is sent at once.
  curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  for (auto _ : state) {
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
      state.SkipWithError("post failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  // The easy handle is cleaned up first, because it refers to the header list until then.
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
}
BENCHMARK(BM_CurlPost)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Must come before any easy handle is made; the matching cleanup runs after every benchmark.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Rates are the inverse of times: libcurl's time over Tindraw's is Tindraw's rate over
  // libcurl's.
  const int result = runBenchmarksWithRatios(
      argc, argv,
      {{"pushes per second, Tindraw / libcurl", "BM_CurlPost/real_time", "BM_TindrawPush/real_time",
        "goal: at least 1"}});
  curl_global_cleanup();
  return result;
}
