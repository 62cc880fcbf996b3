// A fresh platform on virtual time for each test, answer objects that record what
// reaches them, and a store with a manager's settings elements.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "ErrHdl.hxx"
#include "IntegerVar.hxx"
#include "Manager.hxx"
#include "Platform.hxx"
#include "PlatformClock.hxx"

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::reset();
    ErrHdl::reset();
    PlatformClock::useVirtual(1000000);
  }
  void TearDown() override {
    Platform::reset();
    PlatformClock::useSystem();
  }
};

// Copies of what one callback received.
struct Received {
  std::thread::id thread;
  DpMsgType answerOn = DP_MSG_ANSWER;
  std::vector<int32_t> errors;  // per group: error code, or 0
  std::vector<DpIdentifier> ids;
  std::vector<std::shared_ptr<Variable>> values;
};

// Reads as the toolkit's callbacks do: groups and values through plain pointers
// into the message it was handed.
class Recorder : public HotLinkWaitForAnswer {
 public:
  explicit Recorder(bool* deleted = nullptr) : deleted_(deleted) {}
  ~Recorder() override {
    if (deleted_) *deleted_ = true;
  }

  void hotLinkCallBack(DpMsgAnswer& answer) override {
    Received received = start();
    received.answerOn = answer.isAnswerOn();
    for (uint32_t g = 0; g < answer.getNumberOfGroups(); ++g) {
      AnswerGroup* group = answer.getGroup(g);
      received.errors.push_back(group->getErrorPtr() ? group->getErrorPtr()->getErrorId() : 0);
      take(*group, received);
    }
    answers.push_back(received);
  }
  void hotLinkCallBack(DpHLGroup& group) override {
    Received received = start();
    take(group, received);
    hotlinks.push_back(received);
  }

  std::vector<Received> answers;
  std::vector<Received> hotlinks;

 private:
  static Received start() {
    Received received;
    received.thread = std::this_thread::get_id();
    return received;
  }
  static void take(DpVCItemList& items, Received& received) {
    for (uint32_t i = 0; i < items.getNumberOfItems(); ++i) {
      received.ids.push_back(items.getItem(i)->getDpIdentifier());
      Variable* value = items.getItem(i)->getValuePtr();
      received.values.emplace_back(value ? value->clone() : nullptr);
    }
  }

  bool* deleted_;
};

// Two settings elements: a number and a text.
class ManagerCalls : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    DpStore& store = Platform::store();
    num = store.addElement("Mgr.Settings.man_Num", DPELEMENT_INT);
    text = store.addElement("Mgr.Settings.man_Text", DPELEMENT_TEXT);
    ASSERT_TRUE(Manager::getId("Mgr.Settings.man_Num:_original.._value", numValue));
    ASSERT_TRUE(Manager::getId("Mgr.Settings.man_Num:_original.._stime", numTime));
  }

  static int32_t intAt(const DpIdentifier& id) {
    const auto value = Platform::store().read(id);
    return static_cast<const IntegerVar&>(*value).getValue();
  }
  static void dispatchOnce() { Manager::dispatch(0, 10000); }

  DpIdentifier num, text, numValue, numTime;
};
