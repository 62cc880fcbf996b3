#ifndef COMMON_TESTS_DPEANSWERFIXTURE_H
#define COMMON_TESTS_DPEANSWERFIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DpStore.hxx"
#include "DynVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "ManCommon.h"
#include "ManHooks.h"
#include "ManLogFixture.h"
#include "ManTestHooks.h"
#include "Manager.hxx"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "Qel2Dpe.h"
#include "TextVar.hxx"
#include "TimeVar.hxx"
#include "dpeAnswer.h"

// The text of the dpeAnswerEx that `call` raises.
template <class Call>
std::string failureOf(Call call) {
  try {
    call();
  } catch (const dpeAnswerEx& e) {
    return e.mess();
  }
  return "<no failure>";
}

// Records every value stored through `modify`, with whether the
// platform-access lock was held then, and runs `failure` afterwards.
class RecordingAnswer : public dpeAnswer {
 public:
  using dpeAnswer::dpeAnswer;

  void modify(DpIdentifier& id, dpe_vars*) override {
    modified.push_back(id);
    lockHeld.push_back(ManTestHooks::pvssLockHeld());
    if (failure) failure();
  }

  std::vector<DpIdentifier> modified;
  std::vector<bool> lockHeld;
  std::function<void()> failure;
};

// A description with a recording answer object that records its updates, runs
// `onUpdate` in them and fails them on request.
class RecordingDesc : public dpeDesc {
 public:
  explicit RecordingDesc(const char* name = nullptr, const char* alias = nullptr) {
    m_dpeName = common::strdup(name);
    m_dpeAlias = common::strdup(alias);
    m_pConnAnswer = new RecordingAnswer(this);
  }

  void update(bool hotlink) override {
    updates.push_back(hotlink);
    lockHeldInUpdate = lockHeldInUpdate || ManTestHooks::pvssLockHeld();
    if (onUpdate) onUpdate();
    if (failUpdate) throw srvPropEx("property gone");
  }

  RecordingAnswer& answer() { return *static_cast<RecordingAnswer*>(m_pConnAnswer); }

  std::vector<bool> updates;
  bool lockHeldInUpdate = false;
  bool failUpdate = false;
  std::function<void()> onUpdate;
};

// A fresh platform on the toolkit's virtual clock, holding a manager's
// elements; the exit flag clear.
class DpeAnswerTest : public ManLogFixture {
 protected:
  void SetUp() override {
    ManLogFixture::SetUp();
    Platform::reset();
    s_Exit = false;
    DpStore& store = Platform::store();
    num = store.addElement("Mgr.num", DPELEMENT_INT);
    level = store.addElement("Mgr.level", DPELEMENT_FLOAT);
    stamp = store.addElement("Mgr.stamp", DPELEMENT_TIME);
    text = store.addElement("Mgr.text", DPELEMENT_TEXT);
    store.addElement("Mgr.ints", DPELEMENT_DYNINT);
    store.addElement("Mgr.texts", DPELEMENT_DYNTEXT);
    write("Mgr.num", IntegerVar(7));
  }

  void TearDown() override {
    s_Exit = false;
    Platform::reset();
    ManLogFixture::TearDown();
  }

  static void write(const char* name, const Variable& value) {
    DpIdentifier id;
    ASSERT_TRUE(Platform::store().getId(name, id));
    ASSERT_EQ(Platform::store().write(id, value, PlatformClock::now()), DP_WRITE_OK);
  }

  template <class T>
  static T stored(const char* name) {
    const auto value = Platform::store().read(name);
    return static_cast<const T&>(*value);
  }

  static int64_t elapsedMs() { return PlatformClock::nowMs() - START_MS; }

  DpIdentifier num, level, stamp, text;
};

#endif
