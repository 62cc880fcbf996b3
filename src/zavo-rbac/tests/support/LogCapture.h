#ifndef ZAVO_RBAC_TESTS_LOGCAPTURE_H
#define ZAVO_RBAC_TESTS_LOGCAPTURE_H

#include <mutex>
#include <string>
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
