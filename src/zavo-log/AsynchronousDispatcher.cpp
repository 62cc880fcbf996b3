#include "AsynchronousDispatcher.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Appender.h"
#include "DispatcherQueue.h"
#include "FaultReport.h"
#include "StringUtils.h"
#include "UtilException.h"

namespace Zavo {
namespace Log {
namespace AsynchronousDispatcher {

using Util::TimeUtils::Time;

namespace {

using MessageQueue = std::deque<std::shared_ptr<const LogMessage>>;

class ConsumerThread;

// True on the consumer thread only.
thread_local bool onConsumerThread = false;

struct DispatcherState {
  // Guards the queue, the bound, the period and the consumer's stop request.
  std::mutex messageMutex;
  std::condition_variable messageCondition;
  MessageQueue logMessages;
  uint32_t maxQueueSize = MAX_QUEUE_SIZE;
  Time waitingPeriod = WAITING_PERIOD;

  std::mutex appendersMutex;
  std::vector<Appender*> asyncAppenders;

  std::mutex threadMutex;
  std::unique_ptr<ConsumerThread> consumerThread;
};

DispatcherState& state() {
  // Never freed: threads still logging during static destruction find a valid queue.
  static DispatcherState* const s = new DispatcherState;
  return *s;
}

void reportOutputFault(const Appender& appender, const std::string& text) {
  reportFault("Appender " + appender.getName() + " failed to write log message: " + text);
}

class ConsumerThread {
 public:
  ConsumerThread() : thread_([this] { run(); }) {}

  ConsumerThread(const ConsumerThread&) = delete;
  ConsumerThread& operator=(const ConsumerThread&) = delete;

  // Returns when the thread has delivered what was queued and ended.
  void terminate() {
    DispatcherState& s = state();
    {
      std::lock_guard<std::mutex> lock(s.messageMutex);
      terminate_ = true;
    }
    s.messageCondition.notify_one();
    thread_.join();
  }

 private:
  void run() {
    onConsumerThread = true;
    DispatcherState& s = state();
    bool stop = false;
    // Kept across cycles: the queue and the batch trade their storage instead of allocating.
    MessageQueue batch;
    while (!stop) {
      try {
        {
          std::unique_lock<std::mutex> lock(s.messageMutex);
          if (!terminate_) waitForMessages(lock);
          batch.swap(s.logMessages);
          stop = terminate_;
        }
        deliver(batch);
      } catch (const std::exception& e) {
        reportFault(std::string("AsynchronousDispatcher consumer failed: ") + e.what());
      } catch (...) {
        reportFault("AsynchronousDispatcher consumer failed: unknown exception");
      }
      batch.clear();
    }
  }

  // Waits for the period, or until the queue is half full. A period of 0 waits until
  // something is queued, so an idle consumer never spins.
  void waitForMessages(std::unique_lock<std::mutex>& lock) {
    DispatcherState& s = state();
    const Time::Value period = s.waitingPeriod.get(Util::TimeUtils::usec);
    if (period == 0) {
      s.messageCondition.wait(lock, [&] { return terminate_ || !s.logMessages.empty(); });
      return;
    }
    // The predicate keeps a wake-up that came while the last batch was being delivered.
    s.messageCondition.wait_for(lock, std::chrono::microseconds(period), [&] {
      const uint32_t half = s.maxQueueSize / 2;
      return terminate_ || (half > 0 && s.logMessages.size() >= half);
    });
  }

  // Every registered appender gets the whole batch before the next one starts.
  static void deliver(const MessageQueue& batch) {
    if (batch.empty()) return;
    DispatcherState& s = state();
    std::lock_guard<std::mutex> lock(s.appendersMutex);
    for (Appender* appender : s.asyncAppenders) {
      for (const std::shared_ptr<const LogMessage>& message : batch) {
        try {
          appender->output(*message);
        } catch (const std::exception& e) {
          reportOutputFault(*appender, e.what());
        } catch (...) {
          reportOutputFault(*appender, "unknown exception");
        }
      }
    }
  }

  bool terminate_ = false;  // guarded by messageMutex
  std::thread thread_;
};

// Joins the consumer at program exit instead of leaving it running. A program that ends on the
// consumer thread itself (an appender's fatal path) leaves it alone: that thread can neither join
// itself nor wait for the lock of a thread that is joining it.
struct ConsumerStopAtExit {
  ~ConsumerStopAtExit() {
    if (!onConsumerThread) destroy();
  }
};

constexpr char CONFIGURE_FAULT[] = "AsynchronousDispatcher::configure exception: ";

// Reads a non-negative whole number; a bad one is reported and leaves value as it was.
bool readSetting(const Util::Properties& properties, const char* key, uint32_t& value) {
  std::string text;
  if (!properties.getProperty(key, text)) return false;
  int number = 0;
  try {
    number = Util::StringUtils::stringToInt(text);
  } catch (const Util::UtilException& e) {
    reportFault(std::string(CONFIGURE_FAULT) + e.what());
    return false;
  }
  if (number < 0) {
    reportFault(std::string(CONFIGURE_FAULT) + "Negative value " + text + " of " + key);
    return false;
  }
  value = static_cast<uint32_t>(number);
  return true;
}

// Call with threadMutex held.
void stopConsumer(DispatcherState& s) {
  if (!s.consumerThread) return;
  s.consumerThread->terminate();
  s.consumerThread.reset();
}

}  // namespace

void addLogMessage(std::unique_ptr<const LogMessage> message) {
  if (message) queueLogMessage(std::shared_ptr<const LogMessage>(std::move(message)));
}

void queueLogMessage(std::shared_ptr<const LogMessage> queued) {
  std::shared_ptr<const LogMessage> discarded;
  bool wake = false;
  DispatcherState& s = state();
  {
    std::lock_guard<std::mutex> lock(s.messageMutex);
    s.logMessages.push_back(std::move(queued));
    const MessageQueue::size_type size = s.logMessages.size();
    wake = size == s.maxQueueSize / 2 || (size == 1 && s.waitingPeriod == Time(0));
    if (size >= s.maxQueueSize) {
      discarded = std::move(s.logMessages.front());
      s.logMessages.pop_front();
    }
  }
  if (wake) s.messageCondition.notify_one();
  if (discarded)
    reportFault("Message queue size reached. Discarding oldest log message: " + discarded->toString());
}

void addAsyncAppender(Appender* appender) {
  DispatcherState& s = state();
  {
    std::lock_guard<std::mutex> lock(s.appendersMutex);
    s.asyncAppenders.push_back(appender);
  }
  std::lock_guard<std::mutex> lock(s.threadMutex);
  static const ConsumerStopAtExit stopAtExit;
  if (!s.consumerThread) s.consumerThread.reset(new ConsumerThread);
}

void removeAsyncAppender(Appender* appender) {
  DispatcherState& s = state();
  {
    std::lock_guard<std::mutex> lock(s.appendersMutex);
    std::vector<Appender*>& appenders = s.asyncAppenders;
    appenders.erase(std::remove(appenders.begin(), appenders.end(), appender), appenders.end());
  }
  std::lock_guard<std::mutex> threadLock(s.threadMutex);
  // Looked at again under the thread lock: an appender registered meanwhile keeps the consumer.
  bool empty = false;
  {
    std::lock_guard<std::mutex> lock(s.appendersMutex);
    empty = s.asyncAppenders.empty();
  }
  if (empty) stopConsumer(s);
}

void configure(const Util::Properties& properties) {
  uint32_t maxQueueSize = 0;
  const bool hasMaxQueueSize = readSetting(properties, MAX_QUEUE_SIZE_OPTION, maxQueueSize);
  uint32_t waitingSeconds = 0;
  const bool hasWaitingPeriod = readSetting(properties, WAITING_PERIOD_OPTION, waitingSeconds);

  DispatcherState& s = state();
  std::lock_guard<std::mutex> lock(s.messageMutex);
  if (hasMaxQueueSize) s.maxQueueSize = maxQueueSize;
  if (hasWaitingPeriod) s.waitingPeriod = Time(waitingSeconds, Util::TimeUtils::sec);
}

void destroy() {
  DispatcherState& s = state();
  std::lock_guard<std::mutex> lock(s.threadMutex);
  stopConsumer(s);
}

void reset() {
  destroy();
  DispatcherState& s = state();
  {
    std::lock_guard<std::mutex> lock(s.appendersMutex);
    s.asyncAppenders.clear();
  }
  MessageQueue dropped;
  std::lock_guard<std::mutex> lock(s.messageMutex);
  dropped.swap(s.logMessages);
  s.maxQueueSize = MAX_QUEUE_SIZE;
  s.waitingPeriod = WAITING_PERIOD;
}

}  // namespace AsynchronousDispatcher
}  // namespace Log
}  // namespace Zavo
