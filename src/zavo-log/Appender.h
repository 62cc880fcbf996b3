#ifndef ZAVO_LOG_APPENDER_H
#define ZAVO_LOG_APPENDER_H

#include <string>
#include <vector>

#include "Level.h"
#include "LogMessage.h"
#include "Properties.h"

namespace Zavo {
namespace Log {

// Base of every log output. Loggers and the asynchronous dispatcher hold plain pointers: the
// creator owns the appender and detaches it from both before destroying it.
class Appender {
 public:
  static constexpr bool DEFAULT_SYNC_FLAG = true;
  static constexpr Level::LogLevel DEFAULT_LEVEL_FLAG = Level::LL_TRACE;

  Appender(const std::string& name, const std::vector<std::string>& filters, bool synchronous,
           Level::LogLevel level);
  // Reads "<name>.filters", "<name>.asynchronous" and "<name>.level".
  Appender(const std::string& name, const Util::Properties& properties);
  virtual ~Appender();

  Appender(const Appender&) = delete;
  Appender& operator=(const Appender&) = delete;

  const std::string& getName() const { return name_; }
  const std::vector<std::string>& getFilters() const { return filters_; }
  bool isSynchronous() const { return synchronous_; }
  Level::LogLevel getLevel() const { return level_; }

  // Writes the message when its level and logger pass this appender. A LogException of the
  // output is reported on standard error; any other exception reaches the caller.
  void output(const LogMessage& message);

 protected:
  // Writes one message; a synchronous appender may be called from several threads at once.
  virtual void doOutput(const LogMessage& message) = 0;

 private:
  bool filterLogger(const std::string& loggerName) const;

  std::string name_;
  std::vector<std::string> filters_;
  bool synchronous_;
  Level::LogLevel level_;
};

}  // namespace Log
}  // namespace Zavo

#endif
