#ifndef ZAVO_LOG_TESTS_LOGTESTSUPPORT_H
#define ZAVO_LOG_TESTS_LOGTESTSUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Appender.h"
#include "AsynchronousDispatcher.h"
#include "LogClock.h"
#include "LoggerFactory.h"
#include "Properties.h"

namespace Zavo {
namespace Log {
namespace Testing {

using Util::TimeUtils::Time;

// Deliveries of several appenders in the order they happened, as "<appender>:<msg>".
class Journal {
 public:
  void add(const std::string& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(entry);
  }
  std::vector<std::string> entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

// Keeps a copy of every message it is asked to write.
class RecordingAppender : public Appender {
 public:
  RecordingAppender(const std::string& name, bool synchronous, const std::vector<std::string>& filters = {},
                    Level::LogLevel level = Level::LL_TRACE, Journal* journal = nullptr)
      : Appender(name, filters, synchronous, level), journal_(journal) {}

  std::vector<LogMessage> messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> texts;
    for (const LogMessage& message : messages()) texts.push_back(message.getMsg());
    return texts;
  }
  // Waits until at least count messages arrived; false after a generous time-out.
  bool waitFor(size_t count) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return messages_.size() >= count; });
  }

 protected:
  void doOutput(const LogMessage& message) override {
    if (journal_) journal_->add(getName() + ":" + message.getMsg());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(message);
    }
    arrived_.notify_all();
  }

 private:
  Journal* const journal_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<LogMessage> messages_;
};

// Replaces the library's clock while a test runs.
class ManualClock {
 public:
  static Time read() { return Time(now_.load()); }
  static void set(const Time& time) { now_.store(time.get(Util::TimeUtils::usec)); }
  static void advance(const Time& time) { now_.fetch_add(time.get(Util::TimeUtils::usec)); }

 private:
  static inline std::atomic<Time::Value> now_{0};
};

// Properties read from a file holding the given lines.
inline Util::Properties makeProperties(const std::vector<std::string>& lines) {
  static std::atomic<int> serial{0};
  const std::string path = ::testing::TempDir() + "zavo_log_" + std::to_string(getpid()) + "_" +
                           std::to_string(serial++) + ".properties";
  {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    for (const std::string& line : lines) std::fprintf(file.get(), "%s\n", line.c_str());
  }
  Util::Properties properties(path);
  std::remove(path.c_str());
  return properties;
}

// Leaves the process-wide state as it found it: no consumer, empty queue, default settings,
// the wall clock, and a tree without the test's appenders at the default level.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { AsynchronousDispatcher::reset(); }

  void TearDown() override {
    AsynchronousDispatcher::reset();
    Logger& root = LoggerFactory::getRootLogger();
    for (const auto& appender : appenders_) root.removeAppender(appender.get());
    root.setLevel(Level::LL_WARNING);
    root.setExpirationTime(Time(0));
    LogClock::setSource(nullptr);
  }

  template <typename AppenderType = RecordingAppender, typename... Args>
  AppenderType& makeAppender(Args&&... args) {
    auto appender = std::make_unique<AppenderType>(std::forward<Args>(args)...);
    AppenderType& made = *appender;
    appenders_.push_back(std::move(appender));
    return made;
  }

  void useManualClock(const Time& start) {
    ManualClock::set(start);
    LogClock::setSource(&ManualClock::read);
  }

 private:
  std::vector<std::unique_ptr<Appender>> appenders_;
};

}  // namespace Testing
}  // namespace Log
}  // namespace Zavo

#endif
