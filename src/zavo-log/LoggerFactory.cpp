/*
 * Reaches the single root node and turns "logger.<name>.<option>" properties into level and
 * expiration settings. setLevel and setExpirationTime overwrite every existing descendant too, so
 * initLoggers applies the root's keys first and sorts the rest parent before child. A child's own
 * setting therefore comes later and survives its parent's.
 */
#include "LoggerFactory.h"

#include <algorithm>

#include "FaultReport.h"
#include "FileUtils.h"
#include "LogException.h"
#include "StringUtils.h"

namespace Zavo {
namespace Log {

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The key without its last "." segment.
std::string withoutOption(const std::string& key) {
  // With no dot rfind gives npos, and substr(0, npos) keeps the whole key.
  return key.substr(0, key.rfind('.'));
}

}  // namespace

Logger& LoggerFactory::getRootLogger() {
  // Never freed: units log during static destruction and from threads still running at exit.
  static Logger* const root = new Logger(nullptr, ROOT_LOGGER_NAME);
  return *root;
}

Logger& LoggerFactory::getLogger(const std::string& name) {
  // A path such as "src/net/Conn.cpp" becomes "Conn.cpp", whose dot makes two nodes: "Conn" and
  // "Conn.cpp".
  return getRootLogger().getLogger(Util::FileUtils::stripDirFromFileName(name));
}

Logger& LoggerFactory::getLogger(const std::string& category, const std::string& name) {
  return getRootLogger().getLogger(category + "." + Util::FileUtils::stripDirFromFileName(name));
}

bool LoggerFactory::loggerExists(const std::string& name) {
  return getRootLogger().findLogger(Util::FileUtils::stripDirFromFileName(name)) != nullptr;
}

bool LoggerFactory::loggerExists(const std::string& category, const std::string& name) {
  return getRootLogger().findLogger(category + "." + Util::FileUtils::stripDirFromFileName(name)) != nullptr;
}

std::vector<std::string> LoggerFactory::getLoggerNames() {
  return getRootLogger().getLoggerNames();
}

void LoggerFactory::initLoggers(const Util::Properties& properties) {
  const std::string rootPrefix = std::string(LOGGER_PREFIX) + ROOT_LOGGER_NAME;
  std::vector<std::string> rootKeys;
  std::vector<std::string> otherKeys;
  // Keys without the "logger." prefix belong to other parts of the configuration and are skipped.
  for (const std::string& key : properties.getKeys()) {
    if (!startsWith(key, LOGGER_PREFIX)) continue;
    (startsWith(key, rootPrefix) ? rootKeys : otherKeys).push_back(key);
  }
  // A parent's name is a prefix of its children's and sorts first.
  std::stable_sort(otherKeys.begin(), otherKeys.end(), [](const std::string& a, const std::string& b) {
    // Compares only the logger part: "logger.a" sorts before "logger.a.b". The stable sort keeps
    // the given order of options for the same logger.
    return withoutOption(a) < withoutOption(b);
  });
  for (const std::string& key : rootKeys) applyProperty(properties, key);
  for (const std::string& key : otherKeys) applyProperty(properties, key);
}

void LoggerFactory::applyProperty(const Util::Properties& properties, const std::string& key) {
  // "logger.app.main.level" leaves "app.main.level", split at the last dot into logger "app.main"
  // and option "level".
  const std::string setting = key.substr(std::string(LOGGER_PREFIX).size());
  const std::string::size_type point = setting.rfind('.');
  // A key like "logger.root" names no option and is ignored silently.
  if (point == std::string::npos) return;
  const std::string loggerName = setting.substr(0, point);
  const std::string option = setting.substr(point + 1);
  try {
    // Only the exact name "root" means the root; getLogger would instead create a child called so.
    Logger& logger = loggerName == ROOT_LOGGER_NAME ? getRootLogger() : getLogger(loggerName);
    std::string value;
    properties.getProperty(key, value);
    // Options other than level and expiration are read and ignored without a report.
    if (option == LEVEL_OPTION) {
      logger.setLevel(Level::fromString(value));
    } else if (option == EXP_OPTION) {
      const int minutes = Util::StringUtils::stringToInt(value);
      // A negative duration is refused rather than wrapped into a huge one.
      if (minutes < 0) throw LogException("Negative expiration time " + value);
      // 0 minutes means no expiry for Logger.
      logger.setExpirationTime(Util::TimeUtils::Time(minutes, Util::TimeUtils::min));
    }
  } catch (const std::exception& e) {
    // An unknown level name, a non-number or negative minutes each give one line, and the
    // remaining keys are still applied.
    reportFault("Exception parsing property " + key + ": " + e.what());
  }
}

}  // namespace Log
}  // namespace Zavo
