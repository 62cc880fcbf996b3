#ifndef ZAVO_CLIENT_TESTS_SIMFIXTURE_H
#define ZAVO_CLIENT_TESTS_SIMFIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ManCommon.h"
#include "ManTestHooks.h"
#include "PlatformClock.hxx"
#include "SimProperty.h"
#include "StepGate.h"
#include "TestProp.h"
#include "ZavoSim.h"
#include "kivData.h"
#include "kivReplyHandler.h"
#include "qelLib.h"

// A generator whose steps wait at the gate.
class GatedGenerator : public SimGenerator {
 public:
  explicit GatedGenerator(std::shared_ptr<StepGate> gate) : m_Gate(std::move(gate)) {}
  bool step(SimValue&) override {
    m_Gate->enterAndWait();
    return false;
  }

 private:
  std::shared_ptr<StepGate> m_Gate;
};

// The driver side of the library: configuration keys, and the pseudo and
// watchdog properties it is handed (kept, and freed with it).
class TestDriver : public iqelDriver {
 public:
  const char* key(const char* name) const override {
    const auto it = keys.find(name);
    return it == keys.end() ? nullptr : it->second.c_str();
  }
  pvector<apm*>* apms(int) const override { return new pvector<apm*>(false); }
  pmapper<qelContextFilt*>* filters() const override { return nullptr; }
  void pseudo(const iqelProp* prop) const override {
    std::lock_guard<std::mutex> lock(mutex);
    pseudos.emplace_back(prop);
  }
  void watchdog(const iqelProp* prop) const override { watchdogs.emplace_back(prop); }

  std::map<std::string, std::string> keys;
  mutable std::mutex mutex;
  mutable std::vector<std::unique_ptr<const iqelProp>> pseudos;
  mutable std::vector<std::unique_ptr<const iqelProp>> watchdogs;
};

// What a reply handler was told, with the thread it was told on.
struct Told {
  std::string callback;
  std::string text;  // the reply's entries (stamp aside) as "tag=value ", or the failure's message
  std::thread::id thread;
};

class RecordingReply : public kivReplyHandler {
 public:
  void handleReply(const kivRequest&, const kivData& value) override {
    std::string text;
    for (int i = 0; i < value.size(); ++i) {
      const auto* entry = static_cast<const kivDataEntry*>(value.elementAt(i));
      if (std::string(entry->tag()) == SimProperty::STAMP_TAG) continue;
      // The entry's stream form holds a line "value : <elements>".
      std::ostringstream stream;
      stream << *entry;
      const std::string form = stream.str();
      const size_t value = form.find("value : ") + 8;
      text += std::string(entry->tag()) + "=" + form.substr(value, form.find('\n', value) - value) + " ";
    }
    add("handleReply", text);
  }
  void done(const kivRequest&) override { add("done", ""); }
  void disconnected(const kivRequest&) override { add("disconnected", ""); }
  void reconnected(const kivRequest&) override { add("reconnected", ""); }
  void handleError(const kivRequest&, const kivException& exception) override {
    add(std::string("handleError ") + exception.getType(), exception.getMessage());
  }

  std::vector<Told> told() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Told;
  }

 private:
  void add(std::string callback, std::string text) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Told.push_back({std::move(callback), std::move(text), std::this_thread::get_id()});
  }

  mutable std::mutex m_Mutex;
  std::vector<Told> m_Told;
};

// A handle on a device property whose reply handler records what it is told.
class TestHandle : public qelHandler {
 public:
  TestHandle(const char* device, const char* property, bool onChange = false) : reply(new RecordingReply) {
    m_Device = common::strdup(device);
    m_Property = common::strdup(property);
    m_OnChange = onChange;
    m_Reply = reply;
  }

  RecordingReply* reply;  // the handle's
};

// Virtual time from START_MS, a fresh library bound to the test's driver
// (its thread running) and device "PS1" with property "Acquisition" (period
// 1000 ms): "current" a Double counting up by 0.5 from 1.5, "mode" a
// constant Int 7.
class SimFixture : public ::testing::Test {
 public:
  static constexpr int64_t START_MS = 1329942208045;

 protected:
  void SetUp() override {
    ManTestHooks::useVirtualClock(START_MS);
    ZavoSim::reset();
    ZavoSim::addProperty("PS1", "Acquisition", 1000);
    ZavoSim::addTag("PS1", "Acquisition", "current", SimValue::parse(kivDataEntry::TYPE_DOUBLE, "1.5"),
                    SimGenerator::counter(0.5));
    ZavoSim::addTag("PS1", "Acquisition", "mode", SimValue::parse(kivDataEntry::TYPE_INT, "7"),
                    SimGenerator::constant());
    qellib_Init(&driver);
  }

  void TearDown() override {
    ZavoSim::reset();
    ManTestHooks::useSystemClock();
  }

  // Moves virtual time on and waits until what fell due is delivered.
  static void advance(int64_t ms) {
    PlatformClock::advance(ms);
    ASSERT_TRUE(ZavoSim::settle());
  }

  // A new access method `id` made by the library for the property.
  static std::unique_ptr<apm> made(int id, const char* device = "PS1", const char* property = "Acquisition") {
    apm* slot = nullptr;
    TestProp prop(device, property);
    qellib_apmCreate(slot, id, &prop);
    return std::unique_ptr<apm>(slot);
  }

  // The text of the exception refusing access method 0 for the property; the slot
  // must stay empty.
  static std::string refusal(const char* device, const char* property) {
    apm* slot = nullptr;
    TestProp prop(device, property);
    try {
      qellib_apmCreate(slot, 0, &prop);
    } catch (const ManException& ex) {
      EXPECT_EQ(nullptr, slot);
      return ex.mess();
    }
    ADD_FAILURE() << "no exception";
    delete slot;
    return "";
  }

  // A file name of this process's own: copies of the tests run side by side.
  static std::string ownName(const std::string& name) {
    return "zavo_client_" + std::to_string(getpid()) + "_" + name;
  }

  // The callbacks told, without their texts.
  static std::vector<std::string> callbacks(const RecordingReply& reply) {
    std::vector<std::string> names;
    for (const Told& told : reply.told()) names.push_back(told.callback);
    return names;
  }

  TestDriver driver;
};

#endif
