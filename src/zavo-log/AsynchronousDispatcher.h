#ifndef ZAVO_LOG_ASYNCHRONOUSDISPATCHER_H
#define ZAVO_LOG_ASYNCHRONOUSDISPATCHER_H

#include <cstdint>
#include <memory>

#include "LogMessage.h"
#include "Properties.h"
#include "TimeUtils.h"

namespace Zavo {
namespace Log {

class Appender;

// A process-wide bounded queue of messages with one consumer thread that hands them to every
// registered asynchronous appender. Under overload the oldest messages are dropped.
namespace AsynchronousDispatcher {

constexpr const char* MAX_QUEUE_SIZE_OPTION = "zavo.log.AsynchronousDispatcher.maxQueueSize";
constexpr const char* WAITING_PERIOD_OPTION = "zavo.log.AsynchronousDispatcher.waitingPeriod";
constexpr uint32_t MAX_QUEUE_SIZE = 1024;
constexpr Util::TimeUtils::Time WAITING_PERIOD(2, Util::TimeUtils::sec);

// Queues the message; the queue keeps at most the bound less one, dropping the oldest.
void addLogMessage(std::unique_ptr<const LogMessage> message);
// Registers the appender and starts the consumer when none runs.
void addAsyncAppender(Appender* appender);
// Unregisters every entry of the appender; stops the consumer when none is left.
void removeAsyncAppender(Appender* appender);
// Reads the queue bound and the waiting period (whole seconds). A waiting period of 0 makes
// the consumer deliver as soon as a message is queued.
void configure(const Util::Properties& properties);
// Stops the consumer after one last delivery of what is queued, and joins it.
void destroy();
// Back to the state at program start: no consumer, no appenders, empty queue, default
// bound and period. For tests.
void reset();

}  // namespace AsynchronousDispatcher
}  // namespace Log
}  // namespace Zavo

#endif
