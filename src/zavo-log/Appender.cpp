/*
 * Implements the base appender. It takes its settings from arguments or from properties keyed by
 * its name. output drops messages that are above the appender's level or whose logger matches none
 * of the filters, then calls doOutput. A LogException from the output is reported through
 * reportFault, and any other exception reaches the caller.
 */
#include "Appender.h"

#include "FaultReport.h"
#include "LogException.h"
#include "StringUtils.h"

namespace Zavo {
namespace Log {

Appender::Appender(const std::string& name, const std::vector<std::string>& filters, bool synchronous,
                   Level::LogLevel level)
    : name_(name), filters_(filters), synchronous_(synchronous), level_(level) {}

// Missing keys keep the defaults. Filters are split on spaces, and only the exact text "true"
// makes the appender asynchronous.
Appender::Appender(const std::string& name, const Util::Properties& properties)
    : name_(name), synchronous_(DEFAULT_SYNC_FLAG), level_(DEFAULT_LEVEL_FLAG) {
  std::string filters;
  properties.getProperty(name_ + ".filters", filters);
  Util::StringUtils::tokenize(filters, filters_, " ");

  std::string asynchronous;
  if (properties.getProperty(name_ + ".asynchronous", asynchronous)) synchronous_ = asynchronous != "true";

  std::string level;
  if (properties.getProperty(name_ + ".level", level)) {
    try {
      level_ = Level::fromString(level);
    } catch (const LogException&) {
      // A bad level name is only reported, so level_ keeps its default.
      reportFault("Wrong level name '" + level + "'");
    }
  }
}

Appender::~Appender() = default;

void Appender::output(const LogMessage& message) {
  if (message.getLevel() > level_) return;
  if (!filterLogger(message.getLoggerName())) return;
  try {
    doOutput(message);
  } catch (const LogException& e) {
    reportFault("Appender " + name_ + " failed to write log message: " + e.what());
  }
}

bool Appender::filterLogger(const std::string& loggerName) const {
  if (filters_.empty()) return true;
  for (const std::string& filter : filters_) {
    // Prefix match: filter "zavo.kiv" accepts the logger "zavo.kiv.exception".
    if (loggerName.compare(0, filter.size(), filter) == 0) return true;
  }
  return false;
}

}  // namespace Log
}  // namespace Zavo
