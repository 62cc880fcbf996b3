/*
 * Reads every connection queued on theQuerier in one pass: the queue is copied under the kiv lock,
 * each connection is then read without that lock, and finally as many leading entries as were
 * copied leave the queue.
 */
#include "qelQuerier.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "DrvHooks.h"
#include "ManClock.h"
#include "ManLog.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"
#include "qelHWService.h"

namespace {

// Rows of the block "PVSS polling statistics".
constexpr int PROPERTIES_ROW = 0;
constexpr int TAGS_ROW = 1;
constexpr int PASSES_ROW = 2;
constexpr int TIME_ROW = 3;

}  // namespace

void qelQuerier::pass() {
  const int64_t start = steadyTimeMs();
  int properties = 0;
  int tags = 0;
  std::vector<qelConn*> queued;
  {
    std::lock_guard<qelMutex> lock(mtxKivAccess);
    queued.assign(theQuerier.begin(), theQuerier.end());
  }
  for (qelConn* conn : queued) {
    if (s_Exit) break;
    if (conn->isAsync()) {
      conn->qelGetAsync();
    } else if (const int read = conn->qelGetSync(); read > 0) {
      ++properties;
      tags += read;
    }
    std::this_thread::yield();
  }
  if (!queued.empty()) {
    std::lock_guard<qelMutex> lock(mtxKivAccess);
    // Bounded by the current length in case the queue shrank; with 3 copied and 2 queued
    // meanwhile, len 5 loses its first 3 and keeps 2.
    const int n = static_cast<int>(queued.size());
    theQuerier.clear(0, std::min(n, theQuerier.len()));
  }
  if (!theRsrc.isOn(STYP_PVSSPOLLER) || properties == 0) return;
  ManLog& block = *m_Service.m_stPoller;
  block.set(properties, PROPERTIES_ROW);
  block.set(tags, TAGS_ROW);
  block.set(1.0, PASSES_ROW);
  block.set(static_cast<double>(steadyTimeMs() - start), TIME_ROW);
}
