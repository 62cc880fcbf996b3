/*
 * Guards a published element against late deliveries. `modify` compares each stored source time
 * with the newest accepted one, kept in `m_lastTimestamp`. It either records the new time or puts
 * the newest one back and throws. `reread` and `hotLinkCallBack` raise their flags for the length
 * of their call, so `modify` can tell a reread answer from a hotlink.
 */
#include "ManDescAnswer.h"

#include <cstring>

namespace {

// Holder types of time stamps: 64-bit milliseconds (11), 64-bit nanoseconds
// (12), double (13).
constexpr int DPE_TIME_FIRST = 11;
constexpr int DPE_TIME_DOUBLE = 13;

bool olderThan(const DPE_VARS& value, const DPE_VARS& last) {
  if (value.type == DPE_TIME_DOUBLE) return value.pTimeDouble[0] < last.pTimeDouble[0];
  return value.pTimeLLong[0] < last.pTimeLLong[0];
}

// Sets `flag` for the life of the object, also when the scope is left by a throw.
class Raised {
 public:
  explicit Raised(bool& flag) : m_Flag(flag) { m_Flag = true; }
  ~Raised() { m_Flag = false; }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;

 private:
  bool& m_Flag;
};

}  // namespace

ManDescAnswer::ManDescAnswer(dpeDesc* desc) : dpeAnswer(desc) {}

void ManDescAnswer::addTimestamp(const CharString& name, DPE_VARS* holder) {
  cid_original_stime = add(name, holder);
}

void ManDescAnswer::addTimestamp(const CharString& name, int type) {
  m_ownTimestamp.type = type;
  addTimestamp(name, &m_ownTimestamp);
}

void ManDescAnswer::reread(dpeDesc* desc) {
  const Raised rereading(m_Rereading);
  dpeGetDescValue(desc);
}

void ManDescAnswer::hotLinkCallBack(DpHLGroup& group) {
  const Raised inHotlink(m_InHotlink);
  dpeAnswer::hotLinkCallBack(group);
}

void ManDescAnswer::modify(DpIdentifier& id, DPE_VARS* value) {
  if (id != cid_original_stime) return;
  // The first source time sizes the record. Its type is then fixed, so a later time of another
  // type is neither checked nor recorded.
  if (m_lastTimestamp.size == 0) m_lastTimestamp.alloc(value->type, value->size);
  if (value->type < DPE_TIME_FIRST || value->type > DPE_TIME_DOUBLE) return;
  if (value->size < 1 || m_lastTimestamp.size < 1 || m_lastTimestamp.type != value->type) return;
  const size_t bytes = DPE_VARS::sizeof_type(value->type);
  // Equal times pass. An answer to `reread` outside a hotlink is recorded even when it is older.
  if (!olderThan(*value, m_lastTimestamp) || (m_Rereading && !m_InHotlink)) {
    std::memcpy(m_lastTimestamp.pVoid, value->pVoid, bytes);
    return;
  }
  // The holder gets the newest accepted time back before the delivery is refused.
  std::memcpy(value->pVoid, m_lastTimestamp.pVoid, bytes);
  throw dpeAnswerEx("Timestamp in the past");
}
