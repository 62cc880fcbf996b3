/*
 * Runs the sender loop on its own thread. While it is neither held nor suspended, it takes the
 * first ready item, sends it through the plug-in's network object, and chooses the pause before
 * the next try from the outcome.
 */
#include "ManSender.h"

#include <algorithm>

#include "ManClock.h"
#include "ManCommon.h"
#include "ManEscape.h"
#include "ManGlobals.h"
#include "ManKinds.h"
#include "ManTime.h"
#include "yundlib_ex.h"

namespace {

// Debug bit that asks the plug-in for verbose sending.
constexpr uint32_t MASK_VERBOSE = 0x40000;

// The replies are logged as they are: what the plug-in names is escaped here.
CharString positiveReply(const char* word, const oManParser& item) {
  CharString text = CharString(word) + " reply on sending files:\n\t";
  if (!item.files.empty()) text += ManEscape::forLog(item.files.front()->name);
  return text + "\n";
}

}  // namespace

void ManSender::run() {
  processInfo(ITYP_CONFIG, "The sender thread has been started", false);
  // The backoff carries over from one item to the next, so failures on different items keep
  // lengthening it.
  int32_t backoff = FIRST_BACKOFF_MS;
  while (!s_Exit) {
    if (s_Hold || m_ManagerState == ST_SUSPENDED) {
      ManTime::sleepMs(IDLE_MS);
      continue;
    }
    oManParser* item = m_Queue.takeForSending(steadyTimeMs());
    if (item == nullptr) {
      ManTime::sleepMs(IDLE_MS);
      continue;
    }
    const bool verbose = (g_rootDebugMask & MASK_VERBOSE) != 0;
    // SENT, SENT_SLOWLY and DEBUG_OUTCOME count as success. Failures double the pause: 1000, 2000,
    // 4000 up to 32000 ms, where it stays.
    if (send(*item, verbose, backoff) <= ManSendQueue::DEBUG_OUTCOME) {
      backoff = FIRST_BACKOFF_MS;
      ManTime::sleepMs(AFTER_SEND_MS);
    } else {
      backoff = std::min(2 * backoff, MAX_BACKOFF_MS);
      ManTime::sleepMs(backoff);
    }
  }
  log(ITYP_CONFIG, "The sender thread has been terminated", false);
}

int32_t ManSender::send(oManParser& item, bool verbose, int32_t backoffMs) {
  int32_t status = ManSendQueue::SENT;
  // Each failure puts its text at the front of the replies.
  auto failed = [&item, &status](int32_t outcome, const char* text) {
    status = outcome;
    item.replies.push_front(ManEscape::forLog(text));
  };
  try {
    m_Net.send(&item, verbose, backoffMs);
    if (verbose) item.replies.push_front(positiveReply("OK", item));
  } catch (const netConnSlowEx& ex) {
    failed(ManSendQueue::SENT_SLOWLY, ex.what());
    // The OKSLOW line goes after the slowness text, at index 1.
    if (verbose) item.replies.insert(item.replies.begin() + 1, positiveReply("OKSLOW", item));
  } catch (const netDebugEx& ex) {
    failed(ManSendQueue::DEBUG_OUTCOME, ex.what());
  } catch (const netRepeatEx& ex) {
    failed(ManSendQueue::REPEAT, ex.what());
  } catch (const netFileEx& ex) {
    failed(ManSendQueue::FILE_PROBLEM, ex.what());
  } catch (const netConnFailEx& ex) {
    failed(ManSendQueue::CONNECTION_FAILED, ex.what());
  } catch (const netSuspendEx& ex) {
    failed(ManSendQueue::SUSPEND, ex.what());
  } catch (const std::exception& ex) {
    failed(ManSendQueue::SUSPEND, ex.what());
  } catch (const ManException& ex) {
    failed(ManSendQueue::SUSPEND, ex.mess());
  } catch (...) {
    failed(ManSendQueue::SUSPEND, "The plug-in's send failed with an unknown exception");
  }
  // The status time is written before the release store, so the main thread's timeout check reads
  // it together with the final status.
  item.statusTime = steadyTimeMs();
  item.sendStatus.store(status, std::memory_order_release);
  return status;
}
