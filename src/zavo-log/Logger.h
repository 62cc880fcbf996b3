#ifndef ZAVO_LOG_LOGGER_H
#define ZAVO_LOG_LOGGER_H

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Level.h"
#include "TimeUtils.h"

namespace Zavo {
namespace Log {

class Appender;
class LoggerFactory;

// One node of the logger tree, named by its dotted path below the root. Nodes are made only
// by the tree and live as long as the program; references to them never dangle.
class Logger {
 public:
  const std::string& getName() const { return name_; }
  Level::LogLevel getLevel() const { return level_.load(std::memory_order_relaxed); }
  bool isLoggable(Level::LogLevel level) const { return level <= getLevel(); }

  // This node and all its descendants.
  void setLevel(Level::LogLevel level);
  // How long a level above the default stays in force after setLevel; 0 = for ever. This
  // node and all its descendants.
  void setExpirationTime(const Util::TimeUtils::Time& time);
  Util::TimeUtils::Time getExpirationTime() const;

  void audit(const std::string& msg, int line, const std::string& file) {
    logIf(Level::LL_AUDIT, msg, line, file);
  }
  void error(const std::string& msg, int line, const std::string& file) {
    logIf(Level::LL_ERROR, msg, line, file);
  }
  void warning(const std::string& msg, int line, const std::string& file) {
    logIf(Level::LL_WARNING, msg, line, file);
  }
  void info(const std::string& msg, int line, const std::string& file) {
    logIf(Level::LL_INFO, msg, line, file);
  }
  void debug(const std::string& msg, int line, const std::string& file) {
    logIf(Level::LL_DEBUG, msg, line, file);
  }
  void trace(const std::string& msg, int line, const std::string& file) {
    logIf(Level::LL_TRACE, msg, line, file);
  }

  // The appender is added to (removed from) this node and every descendant existing now;
  // nodes created later copy their parent's list.
  void addAppender(Appender* appender);
  void removeAppender(Appender* appender);

 private:
  friend class LoggerFactory;

  Logger(Logger* parent, const std::string& name);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // The level test is inlined so that a message that does not pass costs one load.
  void logIf(Level::LogLevel level, const std::string& msg, int line, const std::string& file) {
    if (isLoggable(level)) log(level, msg, line, file);
  }
  void log(Level::LogLevel level, const std::string& msg, int line, const std::string& file);

  // Dotted name relative to this node; findLogger never creates, getLogger creates what is missing.
  Logger* findLogger(const std::string& name) const;
  Logger& getLogger(const std::string& name);
  // Full names of all descendants, depth first, children in ascending byte order.
  std::vector<std::string> getLoggerNames() const;
  void appendLoggerNames(std::vector<std::string>& names) const;

  Logger* const parent_;
  const std::string name_;
  std::atomic<Level::LogLevel> level_;
  Util::TimeUtils::Time expirationTime_;
  Util::TimeUtils::Time changeLevelTime_;
  std::vector<Appender*> appenders_;
  mutable std::mutex logMutex_;
  std::map<std::string, Logger*> loggerMap_;
};

}  // namespace Log
}  // namespace Zavo

#endif
