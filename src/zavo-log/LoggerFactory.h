#ifndef ZAVO_LOG_LOGGERFACTORY_H
#define ZAVO_LOG_LOGGERFACTORY_H

#include <string>
#include <vector>

#include "Logger.h"
#include "Properties.h"

namespace Zavo {
namespace Log {

// Entry to the logger tree. Names are taken by their base name (the part after the last
// slash or backslash), so units may pass their source file path.
class LoggerFactory {
 public:
  static constexpr const char* ROOT_LOGGER_NAME = "root";
  static constexpr const char* LOGGER_PREFIX = "logger.";
  static constexpr const char* LEVEL_OPTION = "level";
  static constexpr const char* EXP_OPTION = "expiration";

  LoggerFactory() = delete;

  static Logger& getRootLogger();
  // Never the root: the name "root" reaches a child of the root called so.
  static Logger& getLogger(const std::string& name);
  // The logger category + "." + the base name of name.
  static Logger& getLogger(const std::string& category, const std::string& name);
  static bool loggerExists(const std::string& name);
  static bool loggerExists(const std::string& category, const std::string& name);
  // Full names of every logger below the root, depth first.
  static std::vector<std::string> getLoggerNames();

  // Applies "logger.<name>.level" and "logger.<name>.expiration" (minutes), the root first and
  // parents before their children. Bad values are reported on standard error and skipped.
  static void initLoggers(const Util::Properties& properties);

 private:
  static void applyProperty(const Util::Properties& properties, const std::string& key);
};

}  // namespace Log
}  // namespace Zavo

#endif
