/*
 * Implements the logger tree: each node owns its children in a name-keyed map and copies its
 * parent's level, expiry and appender list when created. Later changes of level, expiry or
 * appenders are pushed down to every existing descendant, each node locked in turn from the top. A
 * log call passes a lock-free level test, then under the node's lock stamps the time and lets an
 * expired raised level fall back. It then writes to synchronous appenders directly and hands one
 * shared message to the dispatcher if any appender is asynchronous.
 */
#include "Logger.h"

#include <algorithm>
#include <memory>

#include "Appender.h"
#include "DispatcherQueue.h"
#include "LogClock.h"
#include "LogMessage.h"

namespace Zavo {
namespace Log {

using Util::TimeUtils::Time;

namespace {

constexpr Level::LogLevel DEFAULT_LOG_LEVEL = Level::LL_WARNING;
const Time UNDEFINED_TIME(0);

// The text before the first "." and the text behind it; no "." gives no category.
struct SplitName {
  bool hasCategory;
  std::string category;
  std::string rest;
};

SplitName splitName(const std::string& name) {
  const std::string::size_type point = name.find('.');
  // No dot: the whole name is the last segment, e.g. "main" gives {false, "", "main"}.
  if (point == std::string::npos) return {false, std::string(), name};
  return {true, name.substr(0, point), name.substr(point + 1)};
}

}  // namespace

Logger::Logger(Logger* parent, const std::string& name)
    : parent_(parent),
      name_(parent && parent->parent_ ? parent->name_ + "." + name : name),
      level_(DEFAULT_LOG_LEVEL),
      expirationTime_(UNDEFINED_TIME),
      changeLevelTime_(LogClock::now()) {
  // The caller holds the parent's lock.
  if (parent) {
    level_.store(parent->getLevel(), std::memory_order_relaxed);
    expirationTime_ = parent->expirationTime_;
    // Copied once; appenders added to the parent later reach this node through the parent's
    // addAppender recursion.
    appenders_ = parent->appenders_;
  }
}

Logger::~Logger() {
  // Children are owned here and freed recursively through their own destructors.
  for (auto& child : loggerMap_) delete child.second;
}

void Logger::setLevel(Level::LogLevel level) {
  std::lock_guard<std::mutex> lock(logMutex_);
  level_.store(level, std::memory_order_relaxed);
  // Restarts the expiry clock that log() compares against.
  changeLevelTime_ = LogClock::now();
  // The parent's lock stays held while each child takes its own, parent before child, as in every
  // recursion of this file.
  for (auto& child : loggerMap_) child.second->setLevel(level);
}

void Logger::setExpirationTime(const Time& time) {
  std::lock_guard<std::mutex> lock(logMutex_);
  expirationTime_ = time;
  for (auto& child : loggerMap_) child.second->setExpirationTime(time);
}

Time Logger::getExpirationTime() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return expirationTime_;
}

void Logger::addAppender(Appender* appender) {
  std::lock_guard<std::mutex> lock(logMutex_);
  appenders_.push_back(appender);
  for (auto& child : loggerMap_) child.second->addAppender(appender);
}

void Logger::removeAppender(Appender* appender) {
  std::lock_guard<std::mutex> lock(logMutex_);
  // Removes every copy, so an appender added twice is gone after one removal.
  appenders_.erase(std::remove(appenders_.begin(), appenders_.end(), appender), appenders_.end());
  for (auto& child : loggerMap_) child.second->removeAppender(appender);
}

void Logger::log(Level::LogLevel level, const std::string& msg, int line, const std::string& file) {
  // Tested again because setLevel may have run since logIf's test; the lock is taken only while
  // the level still passes.
  if (!isLoggable(level)) return;
  // Time, delivery and queueing under one lock: one logger's messages reach every appender in
  // the order of their times.
  std::lock_guard<std::mutex> lock(logMutex_);
  const Time now = LogClock::now();
  // A raised level falls back lazily, at the first call after its expiry. Compared as an
  // elapsed time so that a long expiration cannot wrap around.
  if (expirationTime_ != UNDEFINED_TIME && getLevel() > DEFAULT_LOG_LEVEL && now > changeLevelTime_ &&
      now - changeLevelTime_ > expirationTime_) {
    level_.store(DEFAULT_LOG_LEVEL, std::memory_order_relaxed);
    if (!isLoggable(level)) return;
  }
  // One allocation for message and count; the dispatcher shares this same object.
  auto message = std::make_shared<const LogMessage>(name_, now, level, msg, line, file);
  bool hasAsynchronous = false;
  for (Appender* appender : appenders_) {
    if (appender->isSynchronous()) {
      // Runs under this logger's lock, so synchronous outputs of one logger never overlap.
      appender->output(*message);
    } else {
      hasAsynchronous = true;
    }
  }
  // Queued once however many asynchronous appenders this node has; each registered asynchronous
  // appender then receives it and applies its own filter.
  if (hasAsynchronous) AsynchronousDispatcher::queueLogMessage(std::move(message));
}

Logger* Logger::findLogger(const std::string& name) const {
  const SplitName split = splitName(name);
  std::lock_guard<std::mutex> lock(logMutex_);
  // Only the first segment is looked up here; "a.b.c" finds "a" and asks that child for "b.c"
  // while this lock is still held.
  const auto child = loggerMap_.find(split.hasCategory ? split.category : split.rest);
  if (child == loggerMap_.end()) return nullptr;
  return split.hasCategory ? child->second->findLogger(split.rest) : child->second;
}

Logger& Logger::getLogger(const std::string& name) {
  const SplitName split = splitName(name);
  const std::string& segment = split.hasCategory ? split.category : split.rest;
  std::lock_guard<std::mutex> lock(logMutex_);
  auto child = loggerMap_.find(segment);
  if (child == loggerMap_.end()) {
    // Created under this node's lock, as the constructor requires. If the insert throws, the new
    // node is freed and the map is unchanged.
    Logger* created = new Logger(this, segment);
    try {
      child = loggerMap_.emplace(segment, created).first;
    } catch (...) {
      delete created;
      throw;
    }
  }
  return split.hasCategory ? child->second->getLogger(split.rest) : *child->second;
}

std::vector<std::string> Logger::getLoggerNames() const {
  std::vector<std::string> names;
  appendLoggerNames(names);
  return names;
}

void Logger::appendLoggerNames(std::vector<std::string>& names) const {
  std::lock_guard<std::mutex> lock(logMutex_);
  for (const auto& child : loggerMap_) {
    // std::map iterates keys in ascending order, so siblings come out in byte order, each followed
    // by its own descendants.
    names.push_back(child.second->name_);
    child.second->appendLoggerNames(names);
  }
}

}  // namespace Log
}  // namespace Zavo
