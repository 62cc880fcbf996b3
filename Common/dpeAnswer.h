#ifndef COMMON_DPEANSWER_H
#define COMMON_DPEANSWER_H

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

#include "CharString.hxx"
#include "DpElementType.hxx"
#include "DpIdentList.hxx"
#include "DpIdentifier.hxx"
#include "ManVector.h"
#include "WaitForAnswer.hxx"
#include "dpeAnswerEx.h"
#include "dpeConnPoint.h"
#include "dpeDesc.h"

class Variable;
class dpe_vars;

// Datapoint access with waiting. A request is sent with an answer object and
// the platform is dispatched in 10 ms slices, for at most 30 s, until the
// answer has arrived. There is one request state per process: a request made
// from a callback while another waits nests inside it, and the outer one still
// ends on its own answer, whether that came before the nested one, meanwhile
// or later. The answers to the request pattern, whose answer objects are the
// caller's, carry nothing of their request: the platform answers in the order
// it took the requests, so the oldest wait of the pattern still without an
// answer takes the next. No request is made while the platform-access lock is
// held, so none from `modify`.
//
// An answer object also keeps connected elements, each with the caller's
// holder, which the answers to gets and the hotlinks fill; `modify` is called
// per stored value and the description's `update` once per answer or hotlink.
//
// Answers carry no request identity: the toolkit sends each get and set with
// an answer object of that request only, which takes the answer only while
// the request is waited for, so a request whose answer never came costs only
// itself. A description's object receives the answers of its gets and sets
// through such an object; its connects go out with the object itself, which
// their hotlinks need. The platform answers in the order it took the
// requests, so the object counts its connects and their answers: the n-th
// connect answer ends only the n-th connect's wait, if it still waits.
// After a connect that the platform took and never answered, the answers of
// the object's later connects are taken for those of the older ones, so each
// of them times out although the platform made it: an answer that never comes
// cannot be told from one that is late. Another answer object connects afresh.
class dpeAnswer : public HotLinkWaitForAnswer {
 public:
  using dpeGetFunc = void (*)(dpe_vars* holder, const Variable* value);
  using dpeSetFunc = Variable* (*)(const dpe_vars* holder);

  // Holder type code of each platform element type; -1: not carried.
  static const int32_t dpe_type[DPELEMENT_COUNT];
  // Readers and builders by holder type code - 1.
  static const dpeGetFunc get_dpe[17];
  static const dpeSetFunc set_dpe[17];

  dpeAnswer() = default;
  explicit dpeAnswer(dpeDesc* desc) : m_pDesc(desc) {}
  // A one-element answer object; the holder stays the caller's.
  dpeAnswer(const CharString& name, dpe_vars* value) : m_Name(name), m_pValue(value) {}
  ~dpeAnswer() override = default;

  // The answer callback and the hotlink callback. Every failure inside is
  // logged: nothing escapes into the platform's dispatch. A connect answer
  // sent to the object itself is its own connect's while one is still to be
  // answered; any other answer is that of a request the caller sent with it,
  // and ends the caller's wait (the request pattern) or, when nothing waits,
  // sets the state.
  using HotLinkWaitForAnswer::hotLinkCallBack;
  void hotLinkCallBack(DpMsgAnswer& answer) override;
  void hotLinkCallBack(DpHLGroup& group) override;
  // Called with the platform-access lock held for every value stored into a
  // record's holder.
  virtual void modify(DpIdentifier& id, dpe_vars* value);

  // Records the element with the caller's holder; returns its identifier.
  DpIdentifier add(const CharString& name, dpe_vars* value);
  void connect();
  void disconnect();
  // Reads every element of the answer object's description.
  void get();
  // Logs the group's error, if it carries one.
  bool hasError(const AnswerGroup* group);

  // The process-wide request state: 0 pending, 1 done, -1 failed.
  static int state();
  static void state(int value);
  // Dispatches until the pending request is done or has failed, or `timeout`
  // milliseconds have passed.
  static void dpe_wait(int timeout);
  static void Dispatch(int32_t ms);
  // Dispatches in 10 ms slices until `ms` milliseconds have passed.
  static void grDispatch(int64_t ms);

  static void dpeExists(const CharString& name, DpIdentifier& id);
  static CharString dpeGetPath(const dpeDesc* desc);

  // Platform value -> holder, by the holder's type code. A holder with a
  // buffer is written in place, at most max(size, 1) elements.
  static void getVar(dpe_vars* holder, const Variable* value);
  // Holder -> a new platform value that the caller deletes; null for code 10.
  static Variable* setVar(const dpe_vars* holder);
  static int dpeMapType(int type);

  static void getBit(dpe_vars* holder, const Variable* value);
  static void getDynBit(dpe_vars* holder, const Variable* value);
  static void getInt(dpe_vars* holder, const Variable* value);
  static void getDynInt(dpe_vars* holder, const Variable* value);
  static void getUInt(dpe_vars* holder, const Variable* value);
  static void getDynUInt(dpe_vars* holder, const Variable* value);
  static void getFloat(dpe_vars* holder, const Variable* value);
  static void getDynFloat(dpe_vars* holder, const Variable* value);
  static void getTime(dpe_vars* holder, const Variable* value);
  static void getDynTime(dpe_vars* holder, const Variable* value);
  static void getTimeLLong(dpe_vars* holder, const Variable* value);
  static void getTimeDouble(dpe_vars* holder, const Variable* value);
  static void getChar(dpe_vars* holder, const Variable* value);
  static void getDynChar(dpe_vars* holder, const Variable* value);
  static void getText(dpe_vars* holder, const Variable* value);
  static void getDynText(dpe_vars* holder, const Variable* value);

  static Variable* setBit(const dpe_vars* holder);
  static Variable* setDynBit(const dpe_vars* holder);
  static Variable* setInt(const dpe_vars* holder);
  static Variable* setDynInt(const dpe_vars* holder);
  static Variable* setUInt(const dpe_vars* holder);
  static Variable* setDynUInt(const dpe_vars* holder);
  static Variable* setFloat(const dpe_vars* holder);
  static Variable* setDynFloat(const dpe_vars* holder);
  static Variable* setTime(const dpe_vars* holder);
  static Variable* setDynTime(const dpe_vars* holder);
  static Variable* setTimeLLong(const dpe_vars* holder);
  static Variable* setTimeDouble(const dpe_vars* holder);
  static Variable* setChar(const dpe_vars* holder);
  static Variable* setDynChar(const dpe_vars* holder);
  static Variable* setText(const dpe_vars* holder);
  static Variable* setDynText(const dpe_vars* holder);

  // Requests through a description's answer object.
  static void dpeGetDescValue(dpeDesc* desc);
  // Writes record `data`, with the source time of record `time` unless it is
  // -1. A position outside the records throws the integer 0, sending nothing.
  static void dpeSetDescValue(dpeDesc* desc, int data, int time);
  // Writes every record whose holder holds a value, in one request.
  static void dpeSetDescValue(dpeDesc* desc);

  // Requests by element name, each with a one-element answer object.
  static void dpeGetValue(const CharString& name, dpe_vars* value);
  static void dpeSetValue(const CharString& name, dpe_vars* value);

  static bool dpeGetBitValue(const CharString& name);
  static int dpeGetIntValue(const CharString& name);
  static time_t dpeGetTimeValue(CharString name);
  static CharString dpeGetTextValue(const CharString& name);
  static void dpeGetDynIntValue(CharString name, ivector<int>& values);
  static void dpeGetDynTimeValue(CharString name, ivector<time_t>& values);
  static void dpeGetDynTextValue(const CharString& name, pvector<char*>& values);

  static void dpeSetValue(const CharString& name, bool value);
  static void dpeSetValue(const CharString& name, int value);
  static void dpeSetValue(const CharString& name, double value);
  static void dpeSetValue(const CharString& name, time_t value);
  static void dpeSetValue(const CharString& name, const char* value);

 private:
  class RequestAnswer;
  class ByNameAnswer;
  using Send = std::function<bool(WaitForAnswer* answer)>;

  // Sends a request with `answer`, which the platform owns once it has taken
  // the request: `refused` is raised when it did not, a failed wait is raised
  // again behind `prefix`.
  static void request(std::unique_ptr<WaitForAnswer> answer, const Send& send, const char* refused,
                      const char* prefix);
  // A waited request with `answer`, which stays the caller's, for its answer
  // number `ticket`: the state 0, `send`, the wait for the answer. A send
  // refused on the spot ends as a time-out; a failed wait is raised again
  // behind `prefix`.
  static void awaitRequest(WaitForAnswer* answer, uint32_t ticket, const Send& send, const char* prefix);
  // A request of this object's description, with an answer object of its own
  // that hands the answer to this object.
  void requestForDesc(const Send& send, const char* refused, const char* prefix);
  // A by-name request with a one-element answer object.
  static void requestByName(const CharString& name, dpe_vars* holder, const Send& send, const char* refused,
                            const char* prefix);
  // Hands `owner`'s reading of the answer that `answer` received, its answer
  // number `ticket`, to the wait for it; false, without reading it, when none
  // waits for it.
  static bool settle(const WaitForAnswer* answer, dpeAnswer& owner, DpMsgAnswer& message,
                     uint32_t ticket = 0);
  // Hands this object's reading of the answer to the oldest wait of the
  // request pattern still without an answer, or to the state when nothing
  // waits; drops it, without reading it, while no wait of the pattern is
  // without an answer.
  void settleForCaller(DpMsgAnswer& message);
  // The answer callback proper: 1 when the request is done, -1 when it failed.
  int answered(DpMsgAnswer& answer);

  // The values of a get answer, and the description's update; false when
  // nothing was stored or storing failed.
  bool storeGetAnswer(DpMsgAnswer& answer);
  bool storeGetItem(const DpVCItem& item);
  // Into the item's record, if it has one: false when it has none.
  bool storeRecord(const DpVCItem& item);
  conn_point* findRecord(const DpIdentifier& id) const;
  void notify(bool hotlink);

  CharString m_Name;
  dpe_vars* m_pValue = nullptr;
  dpeDesc* m_pDesc = nullptr;
  DpIdentList m_connList;
  pvector<conn_point*> m_connMap;
  // Connects that the platform took, and their answers received: the n-th
  // connect answer is the n-th connect's.
  uint32_t m_ConnectsTaken = 0;
  uint32_t m_ConnectsAnswered = 0;
};

#endif
