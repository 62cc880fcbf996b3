/*
 * Test appenders for the "zavo.rbac" logger. LogCapture sets the logger's level, registers itself,
 * and records each message's logger name, level and text under a mutex until destruction, when it
 * unregisters and sets the level to LL_WARNING. HeldLogLine also holds the first thread other than
 * its creator that logs a given text, until the test lets it go or HOLD_BOUND passes; waitHeld
 * lets the test wait for that moment. FailingErrorLog throws from every output call.
 */
#include "LogCapture.h"

#include <stdexcept>
#include <utility>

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
  // Filters a copy made under the lock, keeping only lines at exactly the given level.
  for (const Line& line : lines()) {
    if (line.level == level) result.push_back(line.text);
  }
  return result;
}

void LogCapture::doOutput(const Zavo::Log::LogMessage& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back({message.getLoggerName(), message.getLevel(), message.getMsg()});
}

HeldLogLine::HeldLogLine(std::string text) : text_(std::move(text)), creator_(std::this_thread::get_id()) {}

// Releases any held thread, then waits until it has left doOutput, so the object is not destroyed
// while that thread still uses it.
HeldLogLine::~HeldLogLine() {
  letGo();
  std::unique_lock<std::mutex> lock(gateMutex_);
  gateChanged_.wait(lock, [this] { return !holding_; });
}

bool HeldLogLine::waitHeld() {
  std::unique_lock<std::mutex> lock(gateMutex_);
  return gateChanged_.wait_for(lock, HOLD_BOUND, [this] { return holding_; });
}

void HeldLogLine::letGo() {
  std::lock_guard<std::mutex> lock(gateMutex_);
  open_ = true;
  gateChanged_.notify_all();
}

void HeldLogLine::doOutput(const Zavo::Log::LogMessage& message) {
  LogCapture::doOutput(message);
  // The creator thread never blocks on its own logging, and only messages containing the text can
  // be held.
  if (std::this_thread::get_id() == creator_ || message.getMsg().find(text_) == std::string::npos) return;
  std::unique_lock<std::mutex> lock(gateMutex_);
  // Only the first matching message is held; later ones pass straight through.
  if (taken_) return;
  taken_ = true;
  holding_ = true;
  gateChanged_.notify_all();
  // Bounded wait, so a test that never calls letGo does not hang the logging thread forever.
  gateChanged_.wait_for(lock, HOLD_BOUND, [this] { return open_; });
  holding_ = false;
  gateChanged_.notify_all();
}

FailingErrorLog::FailingErrorLog()
    : Zavo::Log::Appender("failing", {"zavo.rbac"}, true, Zavo::Log::Level::LL_ERROR) {
  rbacLoggers().addAppender(this);
}

FailingErrorLog::~FailingErrorLog() {
  rbacLoggers().removeAppender(this);
}

void FailingErrorLog::doOutput(const Zavo::Log::LogMessage& message) {
  // Every message given to this appender makes the logging call throw.
  throw std::runtime_error("cannot write " + message.getMsg());
}

}  // namespace Testing
}  // namespace RBAC
