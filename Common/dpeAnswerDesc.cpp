// Requests through a description's answer object, which the description keeps;
// each request goes out with an answer object of its own that hands the
// answer on.
#include <memory>

#include "ManHooks.h"
#include "Manager.hxx"
#include "Qel2Dpe.h"
#include "TimeVar.hxx"
#include "dpeAnswer.h"

// The answer object of one get or set of a description. The platform owns it
// and deletes it after the answer, so its address is not reused while an
// answer may still come.
class dpeAnswer::RequestAnswer : public WaitForAnswer {
 public:
  explicit RequestAnswer(dpeAnswer& owner) : m_Owner(owner) {}

  // After the wait has given up, the owner and its holders may be gone.
  void callBack(DpMsgAnswer& answer) override {
    settle(this, m_Owner, answer);
  }

 private:
  dpeAnswer& m_Owner;
};

void dpeAnswer::requestForDesc(const Send& send, const char* refused, const char* prefix) {
  request(std::make_unique<RequestAnswer>(*this), send, refused, prefix);
}

void dpeAnswer::dpeGetDescValue(dpeDesc* desc) {
  if (s_Exit) throw dpeAnswerEx();
  dpeAnswer* answer = desc->m_pConnAnswer;
  answer->requestForDesc(
      [answer](WaitForAnswer* sent) {
        return Manager::dpGet(answer->m_connList, Manager::eventId, sent, true);
      },
      "dpeAnswer::dpeGetDescValue negative reply", "dpeAnswer::dpeGetDescValue - ");
}

void dpeAnswer::get() {
  try {
    dpeGetDescValue(m_pDesc);
  } catch (const dpeAnswerEx& e) {
    throw dpeAnswerEx(CharString("dpeAnswer::get - ") + e.mess());
  }
}

void dpeAnswer::dpeSetDescValue(dpeDesc* desc, int data, int time) {
  static const char* const refused = "dpeSetDescValue error";
  dpeAnswer* answer = desc->m_pConnAnswer;
  // A bad position throws the integer 0 here, before anything is built or sent.
  const conn_point* target = answer->m_connMap.get(data);
  const conn_point* stamp = time == -1 ? nullptr : answer->m_connMap.get(time);
  const std::unique_ptr<Variable> value(setVar(target->value));
  const std::unique_ptr<Variable> sourceTime(stamp != nullptr ? setVar(stamp->value) : nullptr);
  if (value == nullptr) throw dpeAnswerEx(refused);
  if (stamp != nullptr && (sourceTime == nullptr || sourceTime->isA() != TIME_VAR))
    throw dpeAnswerEx(refused);
  answer->requestForDesc(
      [&](WaitForAnswer* sent) {
        return stamp == nullptr ? Manager::dpSet(target->id, *value, Manager::eventId, sent, true)
                                : Manager::dpSetTimed(static_cast<const TimeVar&>(*sourceTime), target->id,
                                                      *value, Manager::eventId, sent, true);
      },
      refused, "dpeAnswer::dpeSetDescValue - ");
}

void dpeAnswer::dpeSetDescValue(dpeDesc* desc) {
  static const char* const refused = "dpeAnswer::dpeSetDescValue negative reply";
  dpeAnswer* answer = desc->m_pConnAnswer;
  pvector<Variable*> values;
  // Destroyed before the values it refers to.
  DpIdValueList list;
  for (int i = 0; i < answer->m_connMap.len(); ++i) {
    const conn_point* record = answer->m_connMap[i];
    if (record->value->pVoid == nullptr) continue;
    std::unique_ptr<Variable> value(setVar(record->value));
    if (value == nullptr) throw dpeAnswerEx(refused);
    list.appendItem(record->id, value.get());
    values.add(value.release());
  }
  if (list.getNumberOfItems() == 0) return;
  answer->requestForDesc(
      [&list](WaitForAnswer* sent) { return Manager::dpSet(list, Manager::eventId, sent, true); }, refused,
      "dpeAnswer::dpeSetDescValue - ");
}
