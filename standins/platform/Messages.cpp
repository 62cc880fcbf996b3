#include <memory>
#include <utility>

#include "DpMsg.hxx"
#include "Platform.hxx"
#include "WaitForAnswer.hxx"

DpMsg::~DpMsg() = default;

AnswerGroup& DpMsgAnswer::appendGroup(AnswerGroup group) {
  groups_.push_back(std::make_unique<AnswerGroup>(std::move(group)));
  return *groups_.back();
}

WaitForAnswer::~WaitForAnswer() {
  Platform::forget(this);
}

void HotLinkWaitForAnswer::hotLinkCallBack(DpMsgAnswer&) {}
void HotLinkWaitForAnswer::hotLinkCallBack(const DpMsg&, DpHLGroup& group) {
  hotLinkCallBack(group);
}
void HotLinkWaitForAnswer::hotLinkCallBack(DpHLGroup&) {}
