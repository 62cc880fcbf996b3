#ifndef ZAVO_LOG_DISPATCHERQUEUE_H
#define ZAVO_LOG_DISPATCHERQUEUE_H

#include <memory>

#include "LogMessage.h"

namespace Zavo {
namespace Log {
namespace AsynchronousDispatcher {

// addLogMessage for a message already held by a shared pointer: loggers build theirs with
// one allocation for the message and its count.
void queueLogMessage(std::shared_ptr<const LogMessage> message);

}  // namespace AsynchronousDispatcher
}  // namespace Log
}  // namespace Zavo

#endif
