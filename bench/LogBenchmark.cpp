// Cost of a log call that does not pass, and throughput of the asynchronous path, each
// against a baseline measured in the same run (for the latter spdlog's asynchronous logger).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Appender.h"
#include "AsynchronousDispatcher.h"
#include "LoggerFactory.h"
#include "Properties.h"
#include "RatioReporter.h"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/base_sink.h>

namespace {

using namespace Zavo::Log;

constexpr int MESSAGES_PER_ROUND = 100000;
const std::string MESSAGE = "benchmark message of a typical length";
const std::string FILE_NAME = "LogBenchmark.cpp";

void BM_DisabledLogCall(benchmark::State& state) {
  Logger& logger = LoggerFactory::getLogger("bench.disabled");
  for (auto _ : state) {
    logger.debug(MESSAGE, 42, FILE_NAME);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DisabledLogCall);

void BM_AtomicLoadAndCompare(benchmark::State& state) {
  std::atomic<int> level{Level::LL_WARNING};
  for (auto _ : state) {
    bool passes = Level::LL_DEBUG <= level.load(std::memory_order_relaxed);
    benchmark::DoNotOptimize(passes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AtomicLoadAndCompare);

// Producer threads share one round of messages; the round ends when all were delivered.
template <typename Setup>
void BM_AsyncThroughput(benchmark::State& state) {
  static Setup setup;
  const int producers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const uint64_t target = setup.delivered() + MESSAGES_PER_ROUND;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
      threads.emplace_back([p, producers] {
        for (int i = p; i < MESSAGES_PER_ROUND; i += producers) setup.logOne(i);
      });
    }
    for (std::thread& thread : threads) thread.join();
    while (setup.delivered() < target) std::this_thread::yield();
  }
  state.SetItemsProcessed(state.iterations() * MESSAGES_PER_ROUND);
}

class DiscardingAppender : public Appender {
 public:
  DiscardingAppender() : Appender("discard", {}, false, Level::LL_TRACE) {}
  uint64_t count() const { return count_.load(std::memory_order_acquire); }

 protected:
  void doOutput(const LogMessage&) override { count_.fetch_add(1, std::memory_order_release); }

 private:
  std::atomic<uint64_t> count_{0};
};

// Immediate delivery and a bound that a round never reaches, so nothing is shed.
class ZavoAsyncSetup {
 public:
  ZavoAsyncSetup() : logger_(LoggerFactory::getLogger("bench.async")) {
    char path[] = "/tmp/zavo_log_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) std::abort();
    const std::string settings = std::string(AsynchronousDispatcher::WAITING_PERIOD_OPTION) + " = 0\n" +
                                 AsynchronousDispatcher::MAX_QUEUE_SIZE_OPTION + " = " +
                                 std::to_string(4 * MESSAGES_PER_ROUND) + "\n";
    if (write(fd, settings.data(), settings.size()) != static_cast<ssize_t>(settings.size())) std::abort();
    close(fd);
    AsynchronousDispatcher::configure(Zavo::Util::Properties(path));
    std::remove(path);
    logger_.addAppender(&appender_);
    AsynchronousDispatcher::addAsyncAppender(&appender_);
  }
  ~ZavoAsyncSetup() {
    AsynchronousDispatcher::removeAsyncAppender(&appender_);
    logger_.removeAppender(&appender_);
  }

  void logOne(int i) { logger_.error(MESSAGE, i, FILE_NAME); }
  uint64_t delivered() const { return appender_.count(); }

 private:
  Logger& logger_;
  DiscardingAppender appender_;
};

BENCHMARK_TEMPLATE(BM_AsyncThroughput, ZavoAsyncSetup)
    ->Arg(1)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

class CountingSink : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 public:
  uint64_t count() const { return count_.load(std::memory_order_acquire); }

 protected:
  void sink_it_(const spdlog::details::log_msg&) override { count_.fetch_add(1, std::memory_order_release); }
  void flush_() override {}

 private:
  std::atomic<uint64_t> count_{0};
};

// One worker thread and a queue that a round never fills, as on the other side.
class SpdlogAsyncSetup {
 public:
  SpdlogAsyncSetup()
      : pool_(std::make_shared<spdlog::details::thread_pool>(2 * MESSAGES_PER_ROUND, 1)),
        sink_(std::make_shared<CountingSink>()),
        logger_(std::make_shared<spdlog::async_logger>("bench.async", sink_, pool_,
                                                       spdlog::async_overflow_policy::block)) {}

  void logOne(int i) {
    logger_->log(spdlog::source_loc{FILE_NAME.c_str(), i, ""}, spdlog::level::err, MESSAGE);
  }
  uint64_t delivered() const { return sink_->count(); }

 private:
  std::shared_ptr<spdlog::details::thread_pool> pool_;
  std::shared_ptr<CountingSink> sink_;
  std::shared_ptr<spdlog::async_logger> logger_;
};

BENCHMARK_TEMPLATE(BM_AsyncThroughput, SpdlogAsyncSetup)
    ->Arg(1)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A ratio of 0 means that one of its benchmarks did not run (a filter left it out).
void printRatio(const char* what, double ratio, const char* note) {
  if (ratio > 0) {
    std::printf("%-62s %8.2f   (%s)\n", what, ratio, note);
  } else {
    std::printf("%-62s %8s   (%s)\n", what, "not run", note);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter;
  if (!runBenchmarks(argc, argv, reporter)) return 1;

  std::printf("\nRatios\n");
  printRatio("disabled log call / atomic load and compare (time)",
             reporter.ratio("BM_DisabledLogCall", "BM_AtomicLoadAndCompare"), "goal: a few, both a few ns");
  for (const char* producers : {"1", "4"}) {
    const std::string suffix = std::string("/") + producers + "/real_time";
    const std::string what =
        std::string("zavo / spdlog asynchronous throughput, ") + producers + " producer(s)";
    // Throughput ratio: the inverse of the ratio of times.
    const double timeRatio = reporter.ratio("BM_AsyncThroughput<ZavoAsyncSetup>" + suffix,
                                            "BM_AsyncThroughput<SpdlogAsyncSetup>" + suffix);
    // No goal: the programs attach no appender, so no deliverable takes this path.
    printRatio(what.c_str(), timeRatio > 0 ? 1 / timeRatio : 0, "no goal");
  }
  return 0;
}
