#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "DpMsg.hxx"
#include "ErrHdl.hxx"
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

namespace {
std::mutex g_errorMutex;
std::vector<ErrClass> g_errors;
}  // namespace

void ErrHdl::error(int32_t priority, int32_t type, int32_t code, const CharString& note1,
                   const CharString& note2, const CharString& note3) {
  error(ErrClass(priority, type, code, note1, note2, note3));
}

void ErrHdl::error(const ErrClass& error) {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  fprintf(stderr, "ErrHdl: priority %" PRId32 ", type %" PRId32 ", code %" PRId32 ": %s\n",
          error.getPriority(), error.getErrorType(), error.getErrorId(),
          error.getErrorText(error.getErrorId()).c_str());
  fflush(stderr);
  g_errors.push_back(error);
}

std::vector<ErrClass> ErrHdl::records() {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  return g_errors;
}

void ErrHdl::reset() {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  g_errors.clear();
}
