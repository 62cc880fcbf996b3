// The send queue: the plug-in's send items, oldest first, under the named mutex that
// the main thread and the sender thread share. Only the main thread adds and removes
// items; the sender takes the first item, which it marks as being sent before it
// lets go of the mutex, and publishes the item's final status when its send returns.
//
// What the plug-in reads while it sends (the settings it was given) changes only
// under the mutex while no item is being sent: a change asked for during a send is
// kept and made once the send has returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ManMutex.h"
#include "yundlib.h"

class ManSendQueue {
 public:
  // Send statuses of an item.
  enum Status {
    WAITING = 0,
    SENDING = 1,
    SENT = 2,
    SENT_SLOWLY = 3,
    DEBUG_OUTCOME = 4,
    REPEAT = 5,
    FILE_PROBLEM = 6,
    CONNECTION_FAILED = 7,
    SUSPEND = 8,
  };

  // `settings` gives the file size that completes a file (`tcp_FileSize`), read
  // under the mutex.
  ManSendQueue(ManMutex& mutex, const iManSettings& settings);
  ManSendQueue(const ManSendQueue&) = delete;
  ManSendQueue& operator=(const ManSendQueue&) = delete;
  ~ManSendQueue();

  // A finished query's parser: appended when it has files, and each file but its
  // last as an item of its own, from the last but one down to the first.
  void queue(std::unique_ptr<oManParser> parser);
  // Lets the new data of `incoming` join the last item's first file while that file
  // is open, of the same archive, below the file size setting and taken by the
  // plug-in's `extend` (the item then leaves the queue, its file taken over by
  // `incoming`); otherwise `incoming`'s first file records its DPE range.
  void mergeLast(oManParser& incoming);
  // Marks the first file of every item complete.
  void markComplete();

  // For the sender: the first item when it waits, its first file is complete and
  // there is a remote host to send to, marked as being sent (its replies emptied,
  // status SENDING at `nowMs`); else null.
  oManParser* takeForSending(int64_t nowMs);
  // Whether the plug-in has a remote host and port to send to: without one (a port
  // refused with a warning) no item is sent, so none fails on it again and again.
  void setRemoteUsable(bool usable) { m_RemoteUsable = usable; }
  // For the supervision: the first item (null for none) and whether it was dropped
  // while it was being sent.
  oManParser* first() const;
  bool firstDropped() const;
  void removeFirst();
  // Deletes the archive's items; one being sent is only marked as dropped, and goes
  // when its send has returned.
  void removeArchive(const iManArchive& archive);
  bool empty() const;
  std::vector<const oManParser*> items() const;

  // Runs `change` under the mutex now when no item is being sent, else once the
  // send has returned (`applyKept`).
  void whenNotSending(std::function<void()> change);
  void applyKept();

  // The completeness rule of a file: marked so, or the file size setting says so
  // (0: every file; above 0: a file that reached it), which then marks it.
  static bool isComplete(oManFile& file, int32_t fileSize);

 private:
  struct Entry {
    std::unique_ptr<oManParser> item;
    bool dropped = false;
  };
  bool sending() const;

  ManMutex& m_Mutex;
  const iManSettings& m_Settings;
  std::vector<Entry> m_Entries;
  std::vector<std::function<void()>> m_Kept;
  std::atomic<bool> m_RemoteUsable{true};
};
