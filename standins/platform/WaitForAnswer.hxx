// Stand-in for the platform's answer objects: the platform calls them back inside
// `Manager::dispatch`, on the thread that dispatches.
//
// `WaitForAnswer` receives the answer to a request (`callBack`).
// `HotLinkWaitForAnswer` also receives the hotlinks of its connections: `callBack`
// forwards to `hotLinkCallBack(DpMsgAnswer&)` and `hotLinkCallBack(const DpMsg&,
// DpHLGroup&)` to `hotLinkCallBack(DpHLGroup&)`; both ends do nothing here.
//
// Ownership: see Manager.hxx. Deleting an answer object makes the platform forget it:
// its pending answers and hotlinks are dropped and its connections end (the real
// platform would call into freed memory instead).
#pragma once

#include <cstddef>

#include "DpMsg.hxx"

enum WaitForAnswerType { WAIT_FOR_ANSWER = 0, HOTLINK_WAIT_FOR_ANSWER = 1 };

class WaitForAnswer {
 public:
  WaitForAnswer(const WaitForAnswer&) = delete;
  WaitForAnswer& operator=(const WaitForAnswer&) = delete;
  virtual ~WaitForAnswer();

  virtual WaitForAnswerType isA() const { return WAIT_FOR_ANSWER; }
  virtual void callBack(DpMsgAnswer& answer) = 0;

 protected:
  WaitForAnswer() = default;

 private:
  friend class PlatformHolds;
  mutable size_t platformHolds_ = 0;  // the stand-in's own (PlatformHolds.hxx)
};

class HotLinkWaitForAnswer : public WaitForAnswer {
 public:
  WaitForAnswerType isA() const override { return HOTLINK_WAIT_FOR_ANSWER; }
  void callBack(DpMsgAnswer& answer) override { hotLinkCallBack(answer); }
  virtual void hotLinkCallBack(DpMsgAnswer& answer);
  virtual void hotLinkCallBack(const DpMsg& msg, DpHLGroup& group);
  virtual void hotLinkCallBack(DpHLGroup& group);
};
