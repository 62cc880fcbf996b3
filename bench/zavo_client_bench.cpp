// The client library stand-in alone, at the size of a large installation: 1 000 000 properties as
// a generated project has them (bench/harnwick-project: one Int counter per device, all read from
// one device file, so all stepping at the same instant once a second), each subscribed by one
// handle whose reply handler only counts, on the system clock and with the call record on, as the
// driver runs it. While the updates flow, a caller's thread keeps calling the access method's
// `in`, opening a handle (`qelHandle`) and subscribing it (`monitorOn`).
// Prints the updates delivered a second over whole periods, the longest hold of the stepping's
// locks and their share of the time, and the longest of each caller's call.
// Goals: the devices make 1 000 000 updates a second and the library keeps up with them within
// 1 % (at least 990 000 delivered a second); the stepping's locks held at most 10 ms at a time;
// no caller's call waits behind the stepping (none over 10 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ManCommon.h"
#include "PlatformClock.hxx"
#include "TestProp.h"
#include "ZavoSim.h"
#include "kivReplyHandler.h"
#include "qelLib.h"

namespace {

constexpr int PROPERTIES = 1000000;
constexpr int PERIOD_MS = 1000;
// Whole periods measured, after the first updates of every subscription arrived.
constexpr int PERIODS = 5;
// The updates the devices make a second, and the share of them the library may fall short by.
constexpr double MADE_A_SECOND = PROPERTIES * 1000.0 / PERIOD_MS;
constexpr double SHORT_BY = 0.01;
constexpr double GOAL_MS = 10;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string deviceName(int i) {
  return "D" + std::to_string(i);
}

// The driver side: no keys, nothing asked of it.
class Driver : public iqelDriver {
 public:
  const char* key(const char*) const override { return nullptr; }
  pvector<apm*>* apms(int) const override { return new pvector<apm*>(false); }
  pmapper<qelContextFilt*>* filters() const override { return nullptr; }
  void pseudo(const iqelProp* prop) const override { delete prop; }
  void watchdog(const iqelProp* prop) const override { delete prop; }
};

std::atomic<long> g_Delivered{0};

// A reply handler that does nothing but count.
class CountingReply : public kivReplyHandler {
 public:
  void handleReply(const kivRequest&, const kivData&) override {
    g_Delivered.fetch_add(1, std::memory_order_relaxed);
  }
};

// The caller's handles' reply handler: told nothing it counts.
class IdleReply : public kivReplyHandler {};

class Handle : public qelHandler {
 public:
  Handle(const std::string& device, kivReplyHandler* reply) {
    m_Device = common::strdup(device.c_str());
    m_Property = common::strdup("P");
    m_Reply = reply;
  }
};

// The devices of a generated project, read from a file of their own.
void loadDevices() {
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                           "/zavo_client_bench_" + std::to_string(getpid()) + ".txt";
  {
    std::ofstream file(path);
    for (int i = 0; i < PROPERTIES; ++i) {
      file << "property " << deviceName(i) << " P " << PERIOD_MS << "\ntag v Int counter 0 1\n";
    }
  }
  ZavoSim::loadFile(path.c_str());
  std::remove(path.c_str());
}

// Sleeps until no update has come for a tenth of a period: the steps made while the handles were
// subscribed are all delivered, so that the periods measured count their own steps, not that
// backlog as well. A library that never catches up is measured after a while all the same.
void sleepUntilQuiet() {
  const auto quiet = std::chrono::milliseconds(PERIOD_MS / 10);
  long seen = -1;
  for (int looks = 0; seen != g_Delivered && looks < 300; ++looks) {
    seen = g_Delivered;
    std::this_thread::sleep_for(quiet);
  }
}

// The longest of each call a caller makes while the updates flow.
struct CallerWaits {
  double inMs = 0;
  double openMs = 0;
  double monitorOnMs = 0;
};

// Calls `in`, opens a handle and subscribes it, again and again until `stop`, a millisecond apart.
CallerWaits callUntil(const std::atomic<bool>& stop, apm& method) {
  CallerWaits longest;
  TestProp prop("D0", "P");
  qelTag tag("v");
  imapHw2Kiv map(nullptr, "dp", "D0$P$v");
  for (int i = 0; !stop; ++i) {
    Clock::time_point start = Clock::now();
    method.in(&prop, &tag, &map);
    longest.inMs = std::max(longest.inMs, msSince(start));
    Handle handle(deviceName(i % PROPERTIES), new IdleReply);
    start = Clock::now();
    handle.qelHandle();
    longest.openMs = std::max(longest.openMs, msSince(start));
    start = Clock::now();
    method.monitorOn(handle, nullptr);
    longest.monitorOnMs = std::max(longest.monitorOnMs, msSince(start));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return longest;
}

struct Figures {
  double registrationUs = 0;
  double updatesPerSecond = 0;
  double longestHoldMs = 0;
  double arrivalsShare = 0;
  double propertiesShare = 0;
  CallerWaits waits;
};
Figures g_Figures;
bool g_Measured = false;

void BM_Updates(benchmark::State& state) {
  for (auto _ : state) {
    ZavoSim::reset();
    PlatformClock::useSystem();
    Driver driver;
    qellib_Init(&driver);
    loadDevices();
    apm* slot = nullptr;
    TestProp prop("D0", "P");
    qellib_apmCreate(slot, 0, &prop);
    const std::unique_ptr<apm> method(slot);
    std::vector<std::unique_ptr<Handle>> handles;
    handles.reserve(PROPERTIES);
    g_Delivered = 0;
    const Clock::time_point registering = Clock::now();
    for (int i = 0; i < PROPERTIES; ++i) {
      handles.push_back(std::make_unique<Handle>(deviceName(i), new CountingReply));
      handles.back()->qelHandle();
      method->monitorOn(*handles.back(), nullptr);
    }
    Figures figures;
    figures.registrationUs = msSince(registering) * 1e3 / PROPERTIES;
    // The first updates of all, then the periods measured.
    while (g_Delivered < PROPERTIES) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::atomic<bool> stop{false};
    CallerWaits waits;
    std::thread caller([&] { waits = callUntil(stop, *method); });
    // Whole periods from a quiet instant, each with the steps of one instant in it.
    sleepUntilQuiet();
    ZavoSim::stepHolds();
    const long before = g_Delivered;
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(PERIODS * PERIOD_MS));
    const long delivered = g_Delivered - before;
    const double seconds = msSince(start) / 1e3;
    const SimHolds holds = ZavoSim::stepHolds();
    stop = true;
    caller.join();
    state.SetIterationTime(seconds);
    figures.updatesPerSecond = delivered / seconds;
    figures.longestHoldMs = holds.longestNs / 1e6;
    figures.arrivalsShare = holds.arrivalsNs / (seconds * 1e9);
    figures.propertiesShare = holds.propertiesNs / (seconds * 1e9);
    figures.waits = waits;
    g_Figures = figures;
    g_Measured = true;
    handles.clear();
    ZavoSim::reset();
  }
}
BENCHMARK(BM_Updates)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

const char* verdict(bool met) {
  return met ? "met" : "not met";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_Measured) {
    std::printf("goals not measured\n");
    return 0;
  }
  const Figures& f = g_Figures;
  std::printf("registration (qelHandle and monitorOn) at %d: %.2f us per address\n", PROPERTIES,
              f.registrationUs);
  const double leastUpdates = MADE_A_SECOND * (1 - SHORT_BY);
  std::printf(
      "goal updates a second from %d properties, which make %.0f a second: kept up with within %.0f %%, "
      "at least %.0f: %.0f: %s\n",
      PROPERTIES, MADE_A_SECOND, SHORT_BY * 100, leastUpdates, f.updatesPerSecond,
      verdict(f.updatesPerSecond >= leastUpdates));
  std::printf(
      "goal stepping's locks held at most %.0f ms at a time: longest %.2f ms; held %.1f %% of the time the "
      "new properties' list's, %.1f %% one of the properties' (each its own): %s\n",
      GOAL_MS, f.longestHoldMs, f.arrivalsShare * 100, f.propertiesShare * 100,
      verdict(f.longestHoldMs <= GOAL_MS));
  const double longestCall = std::max({f.waits.inMs, f.waits.openMs, f.waits.monitorOnMs});
  std::printf(
      "goal a caller's call at most %.0f ms: longest in %.2f ms, qelHandle %.2f ms, monitorOn %.2f ms: %s\n",
      GOAL_MS, f.waits.inMs, f.waits.openMs, f.waits.monitorOnMs, verdict(longestCall <= GOAL_MS));
  return 0;
}
