#ifndef ZAVO_RBAC_RBACLOG_H
#define ZAVO_RBAC_RBACLOG_H

#include "LoggerFactory.h"
#include "StringUtils.h"

// Every unit logs through "zavo.rbac" joined with its file name; the level is tested before
// the message is built.
#define RBAC_UNIT_LOGGER() \
  static Zavo::Log::Logger& rbacLogger = Zavo::Log::LoggerFactory::getLogger("zavo.rbac", __FILE__)

#define RBAC_LOG(level, method, ...)                                                       \
  do {                                                                                     \
    if (rbacLogger.isLoggable(Zavo::Log::Level::level)) {                                  \
      rbacLogger.method(Zavo::Util::StringUtils::format(__VA_ARGS__), __LINE__, __FILE__); \
    }                                                                                      \
  } while (false)

#define RBAC_TRACE(...) RBAC_LOG(LL_TRACE, trace, __VA_ARGS__)
#define RBAC_WARNING(...) RBAC_LOG(LL_WARNING, warning, __VA_ARGS__)
#define RBAC_ERROR(...) RBAC_LOG(LL_ERROR, error, __VA_ARGS__)

// For a thread's last catch: an appender may throw, and that must not end the thread.
#define RBAC_ERROR_NOTHROW(...) \
  do {                          \
    try {                       \
      RBAC_ERROR(__VA_ARGS__);  \
    } catch (...) {             \
    }                           \
  } while (false)

#endif
