// The answer and hotlink callbacks: they run inside the platform's dispatch,
// so every failure is logged here and none leaves them.
#include <exception>

#include "ManHooks.h"
#include "ManLog.h"
#include "Qel2Dpe.h"
#include "dpeAnswer.h"
#include "dpePvssLock.h"

namespace {

void logFailure(const char* text) {
  log(ETYP_ANY, CharString("dpeAnswer::hotLinkCallBack - ") + text, true);
}

// Runs `body`; false when it failed, after logging the failure.
template <class Body>
bool guarded(const Body& body) {
  try {
    body();
    return true;
  } catch (const ManException& e) {
    logFailure(e.mess());
  } catch (int) {
    logFailure("");
  } catch (const std::exception& e) {
    logFailure(e.what());
  } catch (...) {
    logFailure("");
  }
  return false;
}

}  // namespace

void dpeAnswer::hotLinkCallBack(DpMsgAnswer& answer) {
  // The platform answers in the order it took the requests: while a connect of
  // this object is unanswered, a connect answer is that of the oldest, and ends
  // that connect's wait if it still waits.
  if (answer.isAnswerOn() == DP_MSG_CONNECT && m_ConnectsAnswered < m_ConnectsTaken) {
    settle(this, *this, answer, ++m_ConnectsAnswered);
    return;
  }
  settleForCaller(answer);
}

int dpeAnswer::answered(DpMsgAnswer& answer) {
  switch (answer.isAnswerOn()) {
    case DP_MSG_CONNECT:
    case DP_MSG_COMPLEX_VC: {
      // An answer without a group carries no error.
      const AnswerGroup* first = answer.getGroup(0);
      return first != nullptr && hasError(first) ? -1 : 1;
    }
    case DP_MSG_SIMPLE_REQUEST:
      return storeGetAnswer(answer) ? 1 : -1;
    default:
      return -1;
  }
}

void dpeAnswer::hotLinkCallBack(DpHLGroup& group) {
  if (s_Exit) return;
  bool stored;
  {
    const dpePvssLock lock;
    stored = guarded([&] {
      for (uint32_t i = 0; i < group.getNumberOfItems(); ++i) storeRecord(*group.getItem(i));
    });
  }
  if (stored) notify(true);
}

bool dpeAnswer::storeGetAnswer(DpMsgAnswer& answer) {
  int count = 0;
  bool stored;
  {
    const dpePvssLock lock;
    stored = guarded([&] {
      for (uint32_t g = 0; g < answer.getNumberOfGroups(); ++g) {
        const AnswerGroup* group = answer.getGroup(g);
        if (hasError(group)) continue;
        for (uint32_t i = 0; i < group->getNumberOfItems(); ++i) {
          if (storeGetItem(*group->getItem(i))) ++count;
        }
      }
    });
  }
  if (!stored || count == 0) return false;
  notify(false);
  return true;
}

bool dpeAnswer::storeGetItem(const DpVCItem& item) {
  if (m_connMap.len() > 0) return storeRecord(item);
  getVar(m_pValue, item.getValuePtr());
  return true;
}

bool dpeAnswer::storeRecord(const DpVCItem& item) {
  conn_point* record = findRecord(item.getDpIdentifier());
  if (record == nullptr) return false;
  record->value->release();
  getVar(record->value, item.getValuePtr());
  modify(record->id, record->value);
  return true;
}

conn_point* dpeAnswer::findRecord(const DpIdentifier& id) const {
  conn_point probe{id, nullptr};
  const int pos = m_connMap.n_value(&probe);
  return pos < 0 ? nullptr : m_connMap[pos];
}

void dpeAnswer::notify(bool hotlink) {
  if (m_pDesc != nullptr) guarded([&] { m_pDesc->update(hotlink); });
}
