#ifndef ZAVO_RBAC_TESTS_LOGCAPTURE_H
#define ZAVO_RBAC_TESTS_LOGCAPTURE_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Appender.h"
#include "Level.h"

namespace RBAC {
namespace Testing {

// Records what the access-control loggers write while it lives, at every level down to the given one.
class LogCapture : public Zavo::Log::Appender {
 public:
  struct Line {
    std::string logger;
    Zavo::Log::Level::LogLevel level;
    std::string text;
  };

  explicit LogCapture(Zavo::Log::Level::LogLevel level = Zavo::Log::Level::LL_TRACE);
  ~LogCapture() override;

  std::vector<Line> lines() const;
  // The texts at the given level, in order.
  std::vector<std::string> texts(Zavo::Log::Level::LogLevel level) const;

 protected:
  void doOutput(const Zavo::Log::LogMessage& message) override;

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

// A capture that keeps the first thread other than its creator writing a line with the given text inside
// the logger until letGo, so that a test can act while that thread stands at a known point. Every wait
// is bounded: a thread is held at most HOLD_BOUND.
class HeldLogLine : public LogCapture {
 public:
  static constexpr std::chrono::seconds HOLD_BOUND{10};

  explicit HeldLogLine(std::string text);
  // Lets a held thread go and waits until it has left.
  ~HeldLogLine() override;

  // Waits until a thread is held; false after HOLD_BOUND.
  bool waitHeld();
  void letGo();

 protected:
  void doOutput(const Zavo::Log::LogMessage& message) override;

 private:
  const std::string text_;
  const std::thread::id creator_;
  std::mutex gateMutex_;
  std::condition_variable gateChanged_;
  bool holding_ = false;  // a thread waits inside doOutput
  bool taken_ = false;    // the one line held has come
  bool open_ = false;
};

// While it lives, every error line of the access-control loggers makes the logger throw.
class FailingErrorLog : public Zavo::Log::Appender {
 public:
  FailingErrorLog();
  ~FailingErrorLog() override;

 protected:
  void doOutput(const Zavo::Log::LogMessage& message) override;
};

}  // namespace Testing
}  // namespace RBAC

#endif
