// Mirelow's transfer: archived rows per second from a mode-10 range (one large range,
// negative file size, CPU share 1) through the platform's query, the plug-in's parser
// and its send to a logging service on loopback, against a bare baseline in the same
// run: the plug-in's writer formatting the same rows from prepared tables and the same
// send.
//
// A range's time is the command's pick-up and the range's work. The pick-up (pickup_ms),
// from the command to the range's first query, is the gathering loop's fixed pauses of
// 100 ms between passes, which do not shrink on a faster machine, around a re-read of the
// settings that takes well under a millisecond here. The work (work_ms), from the first
// query to the delivery, is what the goal holds: the platform's answers and their delivery
// (query_ms), the plug-in parser (transform_ms, from its own query statistics), the send
// (send_ms, timed through the sleep seam the sender uses right after it) and the rest: the
// sender's pick-up within its 10 ms polls, the queueing and the statistics. The whole time
// is shown beside it.
//
// Also Mirelow's processor time per row over ranges of 20 000 elements of 5 values each,
// with at most 100 000 elements per query (as many as the query text takes) against at
// most 100; goal: at most twice.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveAnswer.hxx"
#include "DynVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "LoggingService.h"
#include "ManClock.h"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "ManKinds.h"
#include "ManPlugin.h"
#include "ManRoot.h"
#include "ManSender.h"
#include "ManTime.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "RatioReporter.h"
#include "Resources.hxx"
#include "TimeVar.hxx"
#include "ValueArchive.hxx"
#include "yundlib_ex.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The plant's archive: its elements, their values in the range (one a second), the upper
// bound of elements per query and the platform's largest number of values per element a
// query may get.
struct Shape {
  int dpes;
  int valuesPerDpe;
  int maxDpesPerQuery;
  int maxValuesGet;
  int rows() const { return dpes * valuesPerDpe; }
};

constexpr Shape RANGE_SHAPE = {200, 500, 50, 500};
constexpr int RANGES = 6;
// Many elements with few values each, so that a query can take as many elements as its
// bound (and the length of its text) allows; at most 100 and 100 000 per query.
constexpr int SCALE_DPES = 20000;
constexpr int SCALE_VALUES_PER_DPE = 5;
// Enough ranges that one disturbed by other load on the machine weighs little.
constexpr int SCALE_RANGES = 6;
// 2024-01-15 00:00:00 UTC: the range's first second.
constexpr int64_t RANGE_START_S = 1705276800;
constexpr const char* PLUGIN = YUND_PLUGIN_DIR "/libYundLogging";
constexpr auto DELIVERY_WAIT = std::chrono::seconds(60);

int64_t nanosSince(SteadyClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start).count();
}

// The logging variable of plant element i, and the element.
std::string variableName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "v%03d", i);
  return name;
}

std::string dpeName(int i) {
  return "Plant." + variableName(i);
}

double valueOf(int dpe, int second) {
  return 20 + dpe * 0.25 + second * 0.125;
}

// A directory of the run's own, removed with it.
class WorkDirectory {
 public:
  WorkDirectory() {
    char pattern[] = "/tmp/mirelow_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no work directory");
    path_ = pattern;
  }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;
  ~WorkDirectory() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The manager's and the archive's elements, the plant's archived values and the
// configuration file naming every plant element.
void buildPlatform(const std::string& directory, uint16_t port, const Shape& shape) {
  Platform::reset();
  Resources::reset();
  const std::string range = std::to_string(RANGE_START_S * 1000);
  const std::string fileStart = std::to_string((RANGE_START_S - 86400) * 1000);
  Platform::store().loadText(
      "element Bench.Settings.man_ConfigPath TEXT = \"mirelow.cfg\"\n"
      "element Bench.Settings.man_ArchList DYNTEXT = [\"BenchArch1\"]\n"
      "element Bench.Settings.tcp_LocalHost TEXT = \"localhost\"\n"
      "element Bench.Settings.tcp_RemoteHostList DYNTEXT = [\"127.0.0.1\"]\n"
      "element Bench.Settings.tcp_RemotePortList DYNINT = [" + std::to_string(port) + "]\n"
      "element Bench.Settings.tcp_RemoteHost TEXT = \"127.0.0.1\"\n"
      "element Bench.Settings.tcp_RemotePort INT = " + std::to_string(port) + "\n"
      "element Bench.Settings.man_ShowStatistics TEXT = \"10000\"\n"
      "element Bench.Settings.man_NumPeriod INT = 5\n"
      "element Bench.Settings.man_WildChars TEXT = \"*?\"\n"
      "element Bench.Settings.man_MilliResol INT = 3\n"
      "element Bench.Settings.tcp_FileSize INT = -1\n"
      "element Bench.Settings.tcp_DataSchema DYNTEXT = [\"d\"]\n"
      "element Bench.Settings.tcp_MetadataSchema DYNTEXT = [\"m\"]\n"
      "element Bench.Settings.tcp_DataPath TEXT = \"/data\"\n"
      "element Bench.Settings.tcp_MetadataPath TEXT = \"/meta\"\n"
      "element Bench.Settings.tcp_Timeout INT = 0\n"
      "element Bench.Settings.sql_DataAttributes TEXT = \"_original.._value\"\n"
      "element Bench.Settings.sql_Timeout INT = 60\n"
      "element Bench.Settings.sql_BehindBackup INT = 30\n"
      "element Bench.Settings.sql_BehindQuery INT = 30\n"
      "element Bench.Settings.tcp_MaxSendTime INT = 30\n"
      "element Bench.Settings.man_Num INT = 0\n"
      "element Bench.State.st_CommandIn INT = 10\n"
      "element Bench.State.st_StateOut INT = 0\n"
      "element Bench.State.ev_MessageOut INT = 0\n"
      "element _DataManager.Backup.Status INT = 0\n"
      "element BenchArch1.Settings.arch_DataPath TEXT = \"" + directory + "/data\"\n"
      "element BenchArch1.Settings.arch_MaxCpuUsage FLOAT = 1\n"
      "element BenchArch1.Settings.sql_Period INT = 60\n"
      "element BenchArch1.Settings.sql_AlwaysUsePeriod BIT = false\n"
      "element BenchArch1.Settings.sql_MaxDpeNumber INT = " + std::to_string(shape.maxDpesPerQuery) + "\n"
      "element BenchArch1.Settings.arch_OperationMode INT = 0\n"
      "element BenchArch1.Settings.arch_LastRefStart TIME = " + range + "\n"
      "element BenchArch1.Settings.arch_LastRefEnd TIME = " + range + "\n"
      "element BenchArch1.Settings.arch_LastDpe INT = -1\n"
      "element BenchArch1.Settings.arch_TotalDpe INT = 0\n"
      "element BenchArch1.State.st_CommandIn INT = 10\n"
      "element BenchArch1.State.st_StateOut INT = 0\n"
      "element BenchArch1.State.ev_MessageOut INT = 0\n"
      "element Arch1.state INT = 1\n"
      "element Arch1.action.fileSwitch.progress INT = 0\n"
      "element Arch1.size.maxDpElGet INT = 1000\n"
      "element Arch1.size.maxValuesGet INT = " + std::to_string(shape.maxValuesGet) + "\n"
      "element Arch1.files.startTime DYNTIME = [" + fileStart + "]\n"
      "element Arch1.files.endTime DYNTIME = [0]\n",
      "bench");
  std::ofstream config(directory + "/mirelow.cfg");
  config << "[Arch1]\n";
  for (int i = 0; i < shape.dpes; ++i) {
    const std::string name = dpeName(i);
    const DpIdentifier id = Platform::store().addElement(name.c_str(), DPELEMENT_FLOAT);
    for (int s = 0; s < shape.valuesPerDpe; ++s) {
      Platform::store().archive(id, FloatVar(valueOf(i, s)), TimeVar::fromMilliSeconds((RANGE_START_S + s) * 1000));
    }
    config << "dpe = " << name << "\nname = " << variableName(i) << "\n";
  }
  std::ofstream(directory + "/config");
  const std::string project = directory + "/";
  const std::string configFile = directory + "/config";
  std::vector<std::string> arguments = {"Mirelow", "-path", project, "-config", configFile};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  int argc = static_cast<int>(arguments.size());
  Resources::begin(argc, argv.data());
}

int64_t steadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

// The platform's time building query answers, and when the range's first query came
// (0 before it).
std::atomic<int64_t> g_answerNanos{0};
std::atomic<int64_t> g_firstQueryNs{0};

void timedAnswer(const CharString& query, DpMsgAnswer& answer) {
  int64_t none = 0;
  g_firstQueryNs.compare_exchange_strong(none, steadyNanos());
  const auto start = SteadyClock::now();
  ValueArchive::answer(Platform::store(), query, 0, answer);
  g_answerNanos += nanosSince(start);
}

// The sender sleeps right after each good send: the time it was awake before is
// the send (with its look at the queue).
std::atomic<int64_t> g_sendNanos{0};
std::atomic<int64_t> g_senderAwakeNs{0};

void timedSleep(int64_t ms) {
  if (ms == ManSender::AFTER_SEND_MS) g_sendNanos += steadyNanos() - g_senderAwakeNs;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  g_senderAwakeNs = steadyNanos();
}

// Standard output, where the manager logs, goes to a file while this lives.
class CapturedLog {
 public:
  explicit CapturedLog(const std::string& path) : path_(path) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) throw std::runtime_error("cannot capture the log");
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    dup2(file, STDOUT_FILENO);
    close(file);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  ~CapturedLog() { restore(); }

  // Back to the terminal; the sum in ms of the durations after `label` in the log.
  int64_t sumOf(const std::string& label) {
    restore();
    std::ifstream log(path_);
    int64_t total = 0;
    for (std::string line; std::getline(log, line);) {
      const size_t at = line.find(label);
      int hours = 0, minutes = 0, seconds = 0, ms = 0;
      if (at != std::string::npos &&
          std::sscanf(line.c_str() + at + label.size(), "%d:%d:%d.%d", &hours, &minutes, &seconds, &ms) == 4) {
        total += ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
      }
    }
    return total;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }

  std::string path_;
  int saved_ = -1;
};

bool waitUntil(const std::function<bool()>& done) {
  const auto giveUp = SteadyClock::now() + DELIVERY_WAIT;
  while (!done()) {
    if (SteadyClock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// One range from the release of the manager to the delivery of its last file, and its part
// before the first query.
struct RangeTimes {
  int64_t wholeNanos = 0;
  int64_t pickupNanos = 0;
};

// Whether the archive reports a range read whole.
bool rangeRead() {
  const std::unique_ptr<Variable> state = Platform::readAsOtherManager("BenchArch1.State.st_StateOut");
  return state && static_cast<const IntegerVar&>(*state).getValue() == ST_FINISHED;
}

// Holds the manager, puts the range back into the archive's settings, then lets the
// manager re-read them: the timed part is from the release to the delivery of the range's
// last file. A range may come in several files: they are all delivered once the archive has
// read the range (each file queued by then) and the send queue is empty (each one answered),
// which the archive may report a gathering pass after the last delivery.
bool transferRange(ManRoot& manager, const LoggingService& service, const Shape& shape, RangeTimes& times) {
  if (!waitUntil([&manager] { return manager.sendQueue().empty(); })) return false;
  Platform::writeAsOtherManager("BenchArch1.Settings.arch_LastRefStart",
                                TimeVar::fromMilliSeconds(RANGE_START_S * 1000));
  const int64_t rangeEndS = RANGE_START_S + shape.valuesPerDpe - 1;
  Platform::writeAsOtherManager("BenchArch1.Settings.arch_LastRefEnd",
                                TimeVar::fromMilliSeconds(rangeEndS * 1000));
  Platform::writeAsOtherManager("BenchArch1.Settings.arch_LastDpe", IntegerVar(-1));
  Platform::writeAsOtherManager("Bench.State.st_CommandIn", IntegerVar(100));
  if (!waitUntil([] { return s_Hold.load(); })) return false;
  size_t delivered = service.deliveries();
  int64_t lastDeliveryNs = 0;
  g_firstQueryNs = 0;
  const int64_t start = steadyNanos();
  Platform::writeAsOtherManager("Bench.State.st_CommandIn", IntegerVar(10));
  // In this order: after the first query the archive's state is this range's (it reports
  // the query before sending it), and once the range is read its files are all queued.
  const bool done = waitUntil([&] {
    if (service.deliveries() != delivered) {
      delivered = service.deliveries();
      lastDeliveryNs = steadyNanos();
    }
    return g_firstQueryNs != 0 && rangeRead() && manager.sendQueue().empty();
  });
  times.wholeNanos = lastDeliveryNs - start;
  times.pickupNanos = g_firstQueryNs - start;
  return done && lastDeliveryNs != 0;
}

// The manager on a plant of the given shape, started on its own thread with a logging
// service, and ended with the object.
class RunningManager {
 public:
  explicit RunningManager(const Shape& shape) : shape_(shape), log_(work_.path() + "/mirelow.log") {
    // The start-up runs on the wall clock; only the restart wait at the end is skipped.
    PlatformClock::useSystem();
    ManClock::bind(&PlatformClock::nowMs);
    buildPlatform(work_.path(), service_.port(), shape);
    Platform::setQueryAnswerer(&timedAnswer);
    ManTime::setSleeper(&timedSleep);
    g_rootManDpe = "Bench";
    g_rootLibrary = PLUGIN;
    s_Exit = false;
    s_Hold = false;
    g_answerNanos = 0;
    g_sendNanos = 0;
    manager_ = std::make_unique<ManRoot>();
    runner_ = std::thread([this] { manager_->run(); });
  }
  RunningManager(const RunningManager&) = delete;
  RunningManager& operator=(const RunningManager&) = delete;

  ~RunningManager() {
    stop();
    ManTime::setSleeper(nullptr);
    Platform::reset();
    Resources::reset();
    PlatformClock::useSystem();
    ManClock::bind(nullptr);
    s_Exit = false;
  }

  // False when the range did not arrive in time.
  bool transferRange(RangeTimes& times) { return ::transferRange(*manager_, service_, shape_, times); }

  // Ends the manager, once.
  void stop() {
    if (!manager_) return;
    // The platform's restart wait of the ending manager passes on virtual time.
    PlatformClock::useVirtual(PlatformClock::nowMs());
    Platform::writeAsOtherManager("Bench.State.st_CommandIn", IntegerVar(99));
    runner_.join();
    s_Exit = true;
    manager_->waitForSender(10000);
    manager_.reset();
  }

  // The sum in ms of the durations after `label` in the manager's log; the log goes back to
  // the terminal.
  int64_t logSum(const std::string& label) { return log_.sumOf(label); }

 private:
  const Shape shape_;
  WorkDirectory work_;
  LoggingService service_;
  CapturedLog log_;
  std::unique_ptr<ManRoot> manager_;
  std::thread runner_;
};

void BM_MirelowRange(benchmark::State& state) {
  RunningManager running(RANGE_SHAPE);
  int64_t totalNanos = 0;
  int64_t pickupNanos = 0;
  for (auto _ : state) {
    RangeTimes times;
    if (!running.transferRange(times)) {
      state.SkipWithError("the range did not arrive");
      break;
    }
    totalNanos += times.wholeNanos;
    pickupNanos += times.pickupNanos;
    state.SetIterationTime(static_cast<double>(times.wholeNanos) / 1e9);
  }
  running.stop();
  const double ranges = static_cast<double>(state.iterations());
  const double queryMs = static_cast<double>(g_answerNanos) / 1e6 + running.logSum("Query execution time: ");
  const double transferMs = static_cast<double>(running.logSum("Data transformation time: "));
  const double sendMs = static_cast<double>(g_sendNanos) / 1e6;
  const double totalMs = static_cast<double>(totalNanos) / 1e6;
  const double pickupMs = static_cast<double>(pickupNanos) / 1e6;
  state.counters["pickup_ms"] = pickupMs / ranges;
  state.counters["work_ms"] = (totalMs - pickupMs) / ranges;
  state.counters["query_ms"] = queryMs / ranges;
  state.counters["transform_ms"] = transferMs / ranges;
  state.counters["send_ms"] = sendMs / ranges;
  state.SetItemsProcessed(state.iterations() * RANGE_SHAPE.rows());
}
BENCHMARK(BM_MirelowRange)->UseManualTime()->Iterations(RANGES)->Unit(benchmark::kMillisecond);

int64_t processCpuNanos() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// Mirelow's processor time per row (the process's, the logging service's included) over
// ranges of many elements with few values each, with at most `state.range(0)` elements per
// query; the manual time is that processor time per range.
void BM_MirelowRowCpu(benchmark::State& state) {
  const Shape shape = {SCALE_DPES, SCALE_VALUES_PER_DPE, static_cast<int>(state.range(0)), 1};
  RunningManager running(shape);
  for (auto _ : state) {
    RangeTimes times;
    const int64_t start = processCpuNanos();
    if (!running.transferRange(times)) {
      state.SkipWithError("the range did not arrive");
      break;
    }
    state.SetIterationTime(static_cast<double>(processCpuNanos() - start) / 1e9);
  }
  state.SetItemsProcessed(state.iterations() * shape.rows());
}
BENCHMARK(BM_MirelowRowCpu)
    ->Arg(100)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(SCALE_RANGES)
    ->Unit(benchmark::kMillisecond);

// The settings the plug-in reads, as a manager would give them.
class BareSettings : public iManSettings {
 public:
  void dpeName(CharString& name, const dpe_dsc* record) override { name = record->dpe; }
};

void BM_BareWriteAndSend(benchmark::State& state) {
  WorkDirectory work;
  LoggingService service;
  ManPlugin plugin(PLUGIN);
  BareSettings settings;
  settings.tcp_FileSize = -1;
  settings.tcp_RemoteHost = "127.0.0.1";
  settings.tcp_RemotePort = service.port();
  iManArchive archive;
  archive.name = "Arch1";
  archive.dataPath = work.path().c_str();
  // The tables the platform answers the manager's queries with, one per query.
  std::vector<ArchiveTable> tables;
  for (int i = 0; i < RANGE_SHAPE.dpes; ++i) {
    if (i % RANGE_SHAPE.maxDpesPerQuery == 0)
      tables.emplace_back(std::vector<CharString>{"_original.._value"});
    auto record = std::make_unique<dpe_dsc>();
    record->dpe = dpeName(i).c_str();
    record->name = variableName(i).c_str();
    for (int s = 0; s < RANGE_SHAPE.valuesPerDpe; ++s) {
      const FloatVar value(valueOf(i, s));
      tables.back().addRow(record->dpe, {&value});
    }
    archive.dpes.push_back(std::move(record));
  }
  std::unique_ptr<oManNet> net(plugin.net()(&settings));

  int64_t formatNanos = 0;
  int64_t sendNanos = 0;
  for (auto _ : state) {
    std::unique_ptr<oManParser> parser(plugin.data()(&settings, &archive, nullptr));
    const auto start = SteadyClock::now();
    parser->begin(true);
    oManFile& file = *parser->files.front();
    file.open(true);
    // Each table with the records of its query, as the manager's parsers have them.
    parser->dpeCount = RANGE_SHAPE.maxDpesPerQuery;
    for (size_t t = 0; t < tables.size(); ++t) {
      parser->firstDpe = static_cast<int32_t>(t) * RANGE_SHAPE.maxDpesPerQuery;
      parser->take(&tables[t].value());
    }
    file.close();
    file.complete = true;
    formatNanos += nanosSince(start);
    const auto sending = SteadyClock::now();
    try {
      net->send(parser.get(), false, ManSender::FIRST_BACKOFF_MS);
    } catch (const netEx& ex) {
      state.SkipWithError(ex.what());
      break;
    }
    sendNanos += nanosSince(sending);
    state.SetIterationTime(static_cast<double>(nanosSince(start)) / 1e9);
  }
  const double ranges = static_cast<double>(state.iterations());
  state.counters["transform_ms"] = static_cast<double>(formatNanos) / 1e6 / ranges;
  state.counters["send_ms"] = static_cast<double>(sendNanos) / 1e6 / ranges;
  state.SetItemsProcessed(state.iterations() * RANGE_SHAPE.rows());
}
BENCHMARK(BM_BareWriteAndSend)->UseManualTime()->Iterations(RANGES)->Unit(benchmark::kMillisecond);

}  // namespace

constexpr const char* RANGE = "BM_MirelowRange/iterations:6/manual_time";
constexpr const char* BARE = "BM_BareWriteAndSend/iterations:6/manual_time";

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(
      argc, argv,
      {{"Mirelow range's work (first query to delivery) over bare write and send", RANGE, BARE, "goal: at most 2",
        "work_ms", 2},
       {"Mirelow range, whole (with the pick-up's fixed pauses) over bare write and send", RANGE, BARE, nullptr},
       {"Mirelow processor time per row, 100 000 elements per query over 100",
        "BM_MirelowRowCpu/100000/iterations:6/manual_time", "BM_MirelowRowCpu/100/iterations:6/manual_time",
        "goal: at most 2", nullptr, 2}});
}
