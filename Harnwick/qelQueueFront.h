#ifndef HARNWICK_QELQUEUEFRONT_H
#define HARNWICK_QELQUEUEFRONT_H

#include "ManVector.h"

// The read position of one of the driver's queues, kept beside its toolkit
// vector so that taking the oldest entry moves none of the others: a taken
// entry leaves a null slot, and the taken front goes in one erase once it is
// as long as the rest, at the latest when nothing waits any more. The vector
// keeps its order, and an owning vector still owns every entry not taken.
// The position is checked against the slots, so a vector emptied by other
// means is read from its start again. The vector's lock guards it too.
template <class T>
class qelQueueFront {
 public:
  // Position of the oldest entry not taken; the length when none waits.
  int front(const ivector<T*>& queue) {
    if (m_Taken > queue.len() || (m_Taken > 0 && queue[m_Taken - 1] != nullptr)) m_Taken = 0;
    while (m_Taken < queue.len() && queue[m_Taken] == nullptr) ++m_Taken;
    return m_Taken;
  }

  int waiting(const ivector<T*>& queue) { return queue.len() - front(queue); }

  // Takes the oldest entry out, without release: the caller has it now.
  // Throws the integer 0 when none waits.
  T* take(ivector<T*>& queue) {
    const int at = front(queue);
    T* entry = queue.get(at);
    queue[at] = nullptr;
    m_Taken = at + 1;
    if (2 * m_Taken >= queue.len()) {
      queue.clear(0, m_Taken);
      m_Taken = 0;
    }
    return entry;
  }

 private:
  int m_Taken = 0;
};

#endif
