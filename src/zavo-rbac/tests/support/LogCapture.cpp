#include "LogCapture.h"

#include <stdexcept>

#include "LoggerFactory.h"

namespace RBAC {
namespace Testing {

namespace {

Zavo::Log::Logger& rbacLoggers() {
  return Zavo::Log::LoggerFactory::getLogger("zavo.rbac");
}

}  // namespace

LogCapture::LogCapture(Zavo::Log::Level::LogLevel level)
    : Zavo::Log::Appender("capture", {"zavo.rbac"}, true, Zavo::Log::Level::LL_TRACE) {
  rbacLoggers().setLevel(level);
  rbacLoggers().addAppender(this);
}

LogCapture::~LogCapture() {
  rbacLoggers().removeAppender(this);
  rbacLoggers().setLevel(Zavo::Log::Level::LL_WARNING);
}

std::vector<LogCapture::Line> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::texts(Zavo::Log::Level::LogLevel level) const {
  std::vector<std::string> result;
  for (const Line& line : lines()) {
    if (line.level == level) result.push_back(line.text);
  }
  return result;
}

void LogCapture::doOutput(const Zavo::Log::LogMessage& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back({message.getLoggerName(), message.getLevel(), message.getMsg()});
}

FailingErrorLog::FailingErrorLog()
    : Zavo::Log::Appender("failing", {"zavo.rbac"}, true, Zavo::Log::Level::LL_ERROR) {
  rbacLoggers().addAppender(this);
}

FailingErrorLog::~FailingErrorLog() {
  rbacLoggers().removeAppender(this);
}

void FailingErrorLog::doOutput(const Zavo::Log::LogMessage& message) {
  throw std::runtime_error("cannot write " + message.getMsg());
}

}  // namespace Testing
}  // namespace RBAC
