/*
 * Holds the queue as a vector of entries under the shared mutex, each owning one plug-in item and
 * a dropped flag. The main thread adds items through queue and mergeLast and trims them through
 * removeFirst and removeArchive. The sender thread only calls takeForSending, which turns the
 * front item to SENDING. Whether the front item is SENDING also decides if a settings change runs
 * at once or waits in m_Kept for applyKept.
 */
#include "ManSendQueue.h"

#include <algorithm>
#include <mutex>

namespace {

using Lock = std::lock_guard<ManMutex>;

// Both texts are taken over unless the new file already has texts of its own.
bool hasOwnTexts(const oManFile& file) {
  return file.name.len() > 2 && file.text2.len() > 2;
}

}  // namespace

ManSendQueue::ManSendQueue(ManMutex& mutex, const iManSettings& settings) : m_Mutex(mutex), m_Settings(settings) {}

ManSendQueue::~ManSendQueue() = default;

// Example: with fileSize 4096, a file of 4100 bytes is marked complete and one of 4000 stays open.
// A negative fileSize never completes a file here, so only markComplete or a refusal in mergeLast
// does.
bool ManSendQueue::isComplete(oManFile& file, int32_t fileSize) {
  if (file.complete) return true;
  if (fileSize == 0 || (fileSize > 0 && file.size >= fileSize)) file.complete = true;
  return file.complete;
}

void ManSendQueue::queue(std::unique_ptr<oManParser> parser) {
  Lock lock(m_Mutex);
  oManParser* owner = parser.get();
  const int count = static_cast<int>(owner->files.size());
  if (count == 0) return;
  m_Entries.push_back(Entry{std::move(parser)});
  // Example with three files: the parser keeps its third file and is queued first, then a new item
  // for the second, then one for the first. Erasing at j before moving to a lower index leaves the
  // lower indices valid.
  for (int j = count - 2; j >= 0; --j) {
    std::unique_ptr<oManFile> file = std::move(owner->files[j]);
    owner->files.erase(owner->files.begin() + j);
    oManFile* handed = file.release();
    m_Entries.push_back(Entry{std::unique_ptr<oManParser>(owner->newItem(handed))});
  }
}

void ManSendQueue::mergeLast(oManParser& incoming) {
  Lock lock(m_Mutex);
  const int32_t first = incoming.firstDpe;
  // Example: firstDpe 10 and dpeCount 5 give the range 10 to 14.
  const int32_t last = first + incoming.dpeCount - 1;
  oManFile* target = incoming.files.empty() ? nullptr : incoming.files.front().get();
  oManParser* lastItem = m_Entries.empty() ? nullptr : m_Entries.back().item.get();
  // Only a file of the same archive is joined: the new file keeps its own directory.
  oManFile* open = lastItem == nullptr || lastItem->files.empty() || lastItem->archive != incoming.archive
                       ? nullptr
                       : lastItem->files.front().get();
  const int32_t fileSize = m_Settings.tcp_FileSize;
  bool join = false;
  // A size setting of 0 never joins, because every file is then complete on its own.
  if (open != nullptr && !open->complete && fileSize != 0 && target != nullptr) {
    // With a negative size too, a refusal completes the file: the plug-in refuses
    // once the file reaches its own limit, which a file that only grew would pass,
    // holding up every item behind it.
    if ((fileSize > 0 && open->size >= fileSize) || open->extend(first, last)) {
      open->complete = true;
    } else {
      join = true;
    }
  }
  if (!join) {
    if (target != nullptr) {
      target->firstDpe = first;
      target->lastDpe = last;
    }
    return;
  }
  if (!hasOwnTexts(*target)) {
    target->name = open->name;
    target->text2 = open->text2;
  }
  target->complete = open->complete.load();
  target->size = open->size;
  target->counter2 = open->counter2;
  target->firstDpe = open->firstDpe;
  target->lastDpe = open->lastDpe;
  // The popped item's texts are emptied before it is destroyed, since target now carries them.
  open->name = CharString();
  open->text2 = CharString();
  m_Entries.pop_back();
}

void ManSendQueue::markComplete() {
  Lock lock(m_Mutex);
  for (Entry& entry : m_Entries) {
    // Completing each first file lets takeForSending pass isComplete whatever the size setting.
    if (!entry.item->files.empty()) entry.item->files.front()->complete = true;
  }
}

oManParser* ManSendQueue::takeForSending(int64_t nowMs) {
  Lock lock(m_Mutex);
  if (m_Entries.empty() || !m_RemoteUsable) return nullptr;
  oManParser* item = m_Entries.front().item.get();
  if (item->sendStatus.load(std::memory_order_acquire) != WAITING || item->files.empty() ||
      !isComplete(*item->files.front(), m_Settings.tcp_FileSize)) {
    return nullptr;
  }
  // Replies and statusTime are written before the release store of SENDING, so a thread that
  // acquires SENDING also sees them.
  item->replies.clear();
  item->statusTime = nowMs;
  item->sendStatus.store(SENDING, std::memory_order_release);
  return item;
}

oManParser* ManSendQueue::first() const {
  Lock lock(m_Mutex);
  // The pointer is used after the lock is gone; it stays valid because only the main thread
  // removes items.
  return m_Entries.empty() ? nullptr : m_Entries.front().item.get();
}

bool ManSendQueue::firstDropped() const {
  Lock lock(m_Mutex);
  return !m_Entries.empty() && m_Entries.front().dropped;
}

void ManSendQueue::removeFirst() {
  std::unique_ptr<oManParser> removed;
  {
    Lock lock(m_Mutex);
    if (m_Entries.empty()) return;
    // Moved out so that the item is destroyed at the function's end, after the mutex is released.
    removed = std::move(m_Entries.front().item);
    m_Entries.erase(m_Entries.begin());
  }
}

void ManSendQueue::removeArchive(const iManArchive& archive) {
  // Declared before the lock, so the removed items are destroyed only after the lock has been
  // released.
  std::vector<Entry> removed;
  Lock lock(m_Mutex);
  for (auto entry = m_Entries.begin(); entry != m_Entries.end();) {
    if (entry->item->archive != &archive) {
      ++entry;
    } else if (entry->item->sendStatus.load(std::memory_order_acquire) == SENDING) {
      entry->dropped = true;
      ++entry;
    } else {
      removed.push_back(std::move(*entry));
      entry = m_Entries.erase(entry);
    }
  }
}

bool ManSendQueue::empty() const {
  Lock lock(m_Mutex);
  return m_Entries.empty();
}

std::vector<const oManParser*> ManSendQueue::items() const {
  Lock lock(m_Mutex);
  std::vector<const oManParser*> result;
  for (const Entry& entry : m_Entries) result.push_back(entry.item.get());
  return result;
}

// Takes no lock: both callers already hold the mutex.
bool ManSendQueue::sending() const {
  return !m_Entries.empty() && m_Entries.front().item->sendStatus.load(std::memory_order_acquire) == SENDING;
}

void ManSendQueue::whenNotSending(std::function<void()> change) {
  Lock lock(m_Mutex);
  if (sending()) {
    m_Kept.push_back(std::move(change));
  } else {
    change();
  }
}

void ManSendQueue::applyKept() {
  Lock lock(m_Mutex);
  if (sending()) return;
  for (const auto& change : m_Kept) change();
  m_Kept.clear();
}
