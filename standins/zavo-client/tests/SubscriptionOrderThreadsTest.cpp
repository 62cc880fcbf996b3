// A subscriber sees a device's values in the order the device made them: first the value at the
// subscription, then each later step once, whatever the reply delay and however time moves; a
// change of connection comes after the values made before it, and a subscription made while the
// device is disconnected is answered that there is no connection.

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "SimFixture.h"

namespace {

// Reply delay (ms), period (ms), time moved in one jump (else a millisecond at a time), subscribed
// during a pass (which waits while time moves on and the subscription comes).
using Order = std::tuple<int, int, bool, bool>;

class SubscriptionOrderThreads : public SimFixture, public ::testing::WithParamInterface<Order> {};

TEST_P(SubscriptionOrderThreads, TellsTheValueAtTheSubscriptionThenEachStepOnce) {
  const auto [delayMs, periodMs, oneJump, duringPass] = GetParam();
  ZavoSim::setReplyDelay("PS2", delayMs);
  auto gate = std::make_shared<StepGate>();
  // Added first, so it steps first at each of the counter's instants.
  ZavoSim::addProperty("PS2", "Held", periodMs);
  ZavoSim::addTag("PS2", "Held", "n", SimValue::parse(kivDataEntry::TYPE_INT, "0"),
                  duringPass ? std::unique_ptr<SimGenerator>(std::make_unique<GatedGenerator>(gate))
                             : SimGenerator::constant());
  ZavoSim::addProperty("PS2", "Count", periodMs);
  ZavoSim::addTag("PS2", "Count", "n", SimValue::parse(kivDataEntry::TYPE_LONG, "0"),
                  SimGenerator::counter(1));
  std::unique_ptr<apm> method = made(0, "PS2", "Count");
  TestHandle handle("PS2", "Count");
  handle.qelHandle();

  int64_t movedMs = 0;
  bool entered = true;
  if (duringPass) {
    // The pass of the first step holds before the counter; time moves on meanwhile.
    PlatformClock::advance(periodMs);
    entered = gate->waitEntered(std::chrono::milliseconds(ZavoSim::kSettleBoundMs));
    PlatformClock::advance(1);
    movedMs = periodMs + 1;
  }
  method->monitorOn(handle, nullptr);
  gate->release();
  ASSERT_TRUE(entered);
  const auto moveTo = [&](int64_t ms) {
    if (oneJump) {
      advance(ms - movedMs);
      movedMs = ms;
    }
    for (; movedMs < ms; ++movedMs) advance(1);
  };
  // Ten periods, then the reply delay: the updates of every step by the tenth period are due.
  moveTo(10 * periodMs);
  moveTo(10 * periodMs + delayMs);

  std::vector<std::string> expected;
  for (int n = 0; n <= 10; ++n) expected.push_back("n=" + std::to_string(n) + " ");
  std::vector<std::string> told;
  for (const Told& each : handle.reply->told()) told.push_back(each.text);
  EXPECT_EQ(expected, told);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubscriptionOrderThreads,
                         ::testing::Combine(::testing::Values(0, 5), ::testing::Values(1, 10),
                                            ::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Order>& info) {
                           return "Delay" + std::to_string(std::get<0>(info.param)) + "Period" +
                                  std::to_string(std::get<1>(info.param)) +
                                  (std::get<2>(info.param) ? "OneJump" : "Steps") +
                                  (std::get<3>(info.param) ? "DuringAPass" : "");
                         });

struct Disconnection {
  const char* name;
  int delayMs;
  int disconnectedAtMs;
  int reconnectedAtMs;  // 0: stays disconnected
  // The instant (0: none) whose pass is held while the change of that instant is made, the hold
  // before or after the counter's step of that instant.
  int heldAtMs;
  bool heldBeforeTheStep;
  int untilMs;
  // What the subscriber was told: "n=<value>" for each update, the notices by name.
  std::vector<std::string> told;
};

void PrintTo(const Disconnection& c, std::ostream* out) {
  *out << c.name;
}

// The values `from` ... `to` of the counter as told, then `notices`.
std::vector<std::string> valuesThen(int from, int to, std::initializer_list<const char*> notices) {
  std::vector<std::string> told;
  for (int n = from; n <= to; ++n) told.push_back("n=" + std::to_string(n));
  told.insert(told.end(), notices.begin(), notices.end());
  return told;
}

std::vector<std::string> operator+(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

class DisconnectionOrderThreads : public SimFixture, public ::testing::WithParamInterface<Disconnection> {};

// A device subscribed at 0 ms that steps every millisecond is disconnected at an instant: the
// values it made while connected reach the subscriber before `disconnected`, however late the
// reply delay makes them; back again, `reconnected` comes before the values of the steps after it.
TEST_P(DisconnectionOrderThreads, TellsTheValuesMadeWhileConnectedThenTheDisconnection) {
  const Disconnection& c = GetParam();
  ZavoSim::setReplyDelay("PS2", c.delayMs);
  auto gate = std::make_shared<StepGate>();
  const auto addHeld = [&] {
    ZavoSim::addProperty("PS2", "Held", c.heldAtMs);
    ZavoSim::addTag("PS2", "Held", "n", SimValue::parse(kivDataEntry::TYPE_INT, "0"),
                    std::make_unique<GatedGenerator>(gate));
  };
  // Of the properties due at one instant, those added first step first.
  if (c.heldAtMs != 0 && c.heldBeforeTheStep) addHeld();
  ZavoSim::addProperty("PS2", "Count", 1);
  ZavoSim::addTag("PS2", "Count", "n", SimValue::parse(kivDataEntry::TYPE_LONG, "0"),
                  SimGenerator::counter(1));
  if (c.heldAtMs != 0 && !c.heldBeforeTheStep) addHeld();
  std::unique_ptr<apm> method = made(0, "PS2", "Count");
  TestHandle handle("PS2", "Count");
  handle.qelHandle();
  method->monitorOn(handle, nullptr);
  bool entered = true;
  for (int ms = 1; ms <= c.untilMs; ++ms) {
    if (ms == c.heldAtMs) {
      PlatformClock::advance(1);
      entered = gate->waitEntered(std::chrono::milliseconds(ZavoSim::kSettleBoundMs));
    } else {
      advance(1);
    }
    if (ms == c.disconnectedAtMs) ZavoSim::disconnect("PS2");
    if (ms == c.reconnectedAtMs) ZavoSim::reconnect("PS2");
    if (ms == c.heldAtMs) {
      gate->release();
      ASSERT_TRUE(entered);
      advance(0);
    }
  }

  std::vector<std::string> told;
  for (const Told& each : handle.reply->told()) {
    const bool value = each.callback == "handleReply";
    told.push_back(value ? each.text.substr(0, each.text.size() - 1) : each.callback);
  }
  EXPECT_EQ(c.told, told);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisconnectionOrderThreads,
    ::testing::Values(
        Disconnection{"Delay5", 5, 10, 0, 0, false, 20, valuesThen(0, 10, {"disconnected"})},
        Disconnection{"Delay0", 0, 10, 0, 0, false, 20, valuesThen(0, 10, {"disconnected"})},
        // Before the subscription's first update is due.
        Disconnection{"BeforeTheFirstUpdate", 5, 2, 0, 0, false, 10, valuesThen(0, 2, {"disconnected"})},
        // During the pass that made the counter's value of that instant.
        Disconnection{"DuringAPass", 5, 10, 0, 10, false, 20, valuesThen(0, 10, {"disconnected"})},
        // Back before the values made while connected are all due.
        Disconnection{"ReconnectedDelay5", 5, 10, 12, 0, false, 25,
                      valuesThen(0, 10, {"disconnected", "reconnected"}) + valuesThen(13, 20, {})},
        Disconnection{"ReconnectedDelay0", 0, 10, 12, 0, false, 15,
                      valuesThen(0, 10, {"disconnected", "reconnected"}) + valuesThen(13, 15, {})},
        // During a pass, before the counter's step of that instant: the next step is its first value.
        Disconnection{"ReconnectedDuringAPass", 0, 10, 12, 12, true, 15,
                      valuesThen(0, 10, {"disconnected", "reconnected"}) + valuesThen(13, 15, {})}),
    [](const ::testing::TestParamInfo<Disconnection>& info) { return std::string(info.param.name); });

struct SetBeforeTheFirst {
  const char* name;
  int periodMs;
  int setAtMs;
  const char* first;  // the first update's text
};

class FirstUpdateThreads : public SimFixture, public ::testing::WithParamInterface<SetBeforeTheFirst> {};

// A subscription at 0 ms whose first update is due at 5 ms: a set shows in it when made before that
// and before the property's first step after the subscription, which keeps the values it had.
TEST_P(FirstUpdateThreads, ShowsASetMadeBeforeItsDeliveryAndTheFirstStep) {
  const SetBeforeTheFirst& c = GetParam();
  ZavoSim::setReplyDelay("PS2", 5);
  ZavoSim::addProperty("PS2", "Setting", c.periodMs);
  ZavoSim::addTag("PS2", "Setting", "mode", SimValue::parse(kivDataEntry::TYPE_INT, "7"),
                  SimGenerator::constant());
  std::unique_ptr<apm> method = made(0, "PS2", "Setting");
  TestHandle handle("PS2", "Setting");
  handle.qelHandle();
  method->monitorOn(handle, nullptr);
  for (int ms = 1; ms <= 5; ++ms) {
    advance(1);
    if (ms != c.setAtMs) continue;
    kivData request;
    request.insert("mode", 1);
    handle.qelSetSync(request);
  }

  const std::vector<Told> told = handle.reply->told();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(c.first, told[0].text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstUpdateThreads,
                         ::testing::Values(SetBeforeTheFirst{"NoStepBeforeTheDelivery", 10, 2, "mode=1 "},
                                           SetBeforeTheFirst{"BeforeTheFirstStep", 3, 2, "mode=1 "},
                                           SetBeforeTheFirst{"AfterTheFirstStep", 3, 4, "mode=7 "}),
                         [](const ::testing::TestParamInfo<SetBeforeTheFirst>& info) {
                           return std::string(info.param.name);
                         });

struct SubscribedAway {
  const char* name;
  int delayMs;
  int reconnectedAtMs;  // 0: stays disconnected
  int untilMs;
  // What the subscriber was told: "n=<value>" for each update, the notices by name, a failure as
  // "<callback>: <message>".
  std::vector<std::string> told;
};

void PrintTo(const SubscribedAway& c, std::ostream* out) {
  *out << c.name;
}

class AwaySubscriptionThreads : public SimFixture, public ::testing::WithParamInterface<SubscribedAway> {};

// A subscription made at 0 ms while the device is disconnected is answered that there is no
// connection, as the device was when asked, also when it is back before the answer is due; back
// again, `reconnected` comes after that answer, then the values of the steps after it.
TEST_P(AwaySubscriptionThreads, FirstUpdateIsNoConnectionAsTheDeviceWasWhenAsked) {
  const SubscribedAway& c = GetParam();
  ZavoSim::setReplyDelay("PS2", c.delayMs);
  ZavoSim::addProperty("PS2", "Count", 1);
  ZavoSim::addTag("PS2", "Count", "n", SimValue::parse(kivDataEntry::TYPE_LONG, "0"),
                  SimGenerator::counter(1));
  std::unique_ptr<apm> method = made(0, "PS2", "Count");
  TestHandle handle("PS2", "Count");
  handle.qelHandle();
  ZavoSim::disconnect("PS2");
  advance(0);
  method->monitorOn(handle, nullptr);
  for (int ms = 1; ms <= c.untilMs; ++ms) {
    advance(1);
    if (ms == c.reconnectedAtMs) ZavoSim::reconnect("PS2");
  }

  std::vector<std::string> told;
  for (const Told& each : handle.reply->told()) {
    if (each.callback == "handleReply")
      told.push_back(each.text.substr(0, each.text.size() - 1));
    else
      told.push_back(each.text.empty() ? each.callback : each.callback + ": " + each.text);
  }
  EXPECT_EQ(c.told, told);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AwaySubscriptionThreads,
    ::testing::Values(
        SubscribedAway{"StaysAway", 5, 0, 10, {"handleError kivNoConnection: no connection to PS2"}},
        SubscribedAway{"StaysAwayDelay0", 0, 0, 10, {"handleError kivNoConnection: no connection to PS2"}},
        // Back at 2 ms, the answer due at 5 ms.
        SubscribedAway{
            "BackWithinTheDelay", 5, 2, 10,
            std::vector<std::string>{"handleError kivNoConnection: no connection to PS2", "reconnected"} +
                valuesThen(3, 5, {})},
        // Back at 7 ms, after the answer.
        SubscribedAway{
            "BackAfterTheAnswer", 5, 7, 15,
            std::vector<std::string>{"handleError kivNoConnection: no connection to PS2", "reconnected"} +
                valuesThen(8, 10, {})}),
    [](const ::testing::TestParamInfo<SubscribedAway>& info) { return std::string(info.param.name); });

using ResubscriptionThreads = SimFixture;

// Updates of a subscription ended before they were due are dropped, also when the handle
// subscribes again meanwhile: the new subscription is told its own first value, then its steps.
TEST_F(ResubscriptionThreads, IsToldNothingOfTheSubscriptionBefore) {
  ZavoSim::setReplyDelay("PS2", 5);
  ZavoSim::addProperty("PS2", "Count", 1);
  ZavoSim::addTag("PS2", "Count", "n", SimValue::parse(kivDataEntry::TYPE_LONG, "0"),
                  SimGenerator::counter(1));
  std::unique_ptr<apm> method = made(0, "PS2", "Count");
  TestHandle handle("PS2", "Count");
  handle.qelHandle();
  method->monitorOn(handle, nullptr);
  advance(2);
  method->monitorOff(handle, nullptr);
  advance(1);
  method->monitorOn(handle, nullptr);
  for (int i = 0; i < 10; ++i) advance(1);

  std::vector<std::string> told;
  for (const Told& each : handle.reply->told()) told.push_back(each.text);
  // Subscribed again at 3 ms: told 3 at 8 ms, each step's value 5 ms after it, the last at 13 ms.
  EXPECT_EQ((std::vector<std::string>{"n=3 ", "n=4 ", "n=5 ", "n=6 ", "n=7 ", "n=8 "}), told);
}

// Keeps the counter values its subscription was told, in order.
class CountedReply : public kivReplyHandler {
 public:
  void handleReply(const kivRequest&, const kivData& value) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.push_back(value.extractLong("n"));
  }
  std::vector<int64_t> values() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values;
  }

 private:
  mutable std::mutex m_Mutex;
  std::vector<int64_t> m_Values;
};

// Threads open, subscribe, read and close handles while virtual time runs and the devices step
// every millisecond: each subscription is told first a value no newer than a read right after
// it, then every step once, in order.
using SubscriptionChurnThreads = SimFixture;

TEST_F(SubscriptionChurnThreads, EachSubscriptionSeesItsDevicesValuesInOrder) {
  constexpr int kDevices = 4;
  constexpr int kThreads = 3;
  constexpr int kRounds = 60;
  for (int d = 0; d < kDevices; ++d) {
    const std::string device = "C" + std::to_string(d);
    ZavoSim::addProperty(device.c_str(), "Count", 1);
    ZavoSim::addTag(device.c_str(), "Count", "n", SimValue::parse(kivDataEntry::TYPE_LONG, "0"),
                    SimGenerator::counter(1));
  }
  std::unique_ptr<apm> method = made(0, "C0", "Count");
  std::atomic<bool> stop{false};
  std::thread clock([&stop] {
    while (!stop) {
      PlatformClock::advance(1);
      std::this_thread::yield();
    }
  });

  std::atomic<int> told{0};
  std::atomic<int> newerThanTheRead{0};
  std::atomic<int> outOfOrder{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::string device = "C" + std::to_string((t + round) % kDevices);
        CountedReply reply;
        auto handle = std::make_unique<TestHandle>(device.c_str(), "Count");
        delete handle->m_Reply;
        handle->m_Reply = &reply;
        handle->qelHandle();
        method->monitorOn(*handle, nullptr);
        const std::unique_ptr<kivData> read(method->syncGet(*handle, nullptr));
        ZavoSim::settle();
        // Closed with its reply handler kept here.
        handle->m_Reply = nullptr;
        handle.reset();

        const std::vector<int64_t> values = reply.values();
        told += static_cast<int>(values.size());
        if (!values.empty() && values[0] > read->extractLong("n")) ++newerThanTheRead;
        for (size_t i = 1; i < values.size(); ++i) {
          if (values[i] != values[i - 1] + 1) ++outOfOrder;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  stop = true;
  clock.join();

  EXPECT_GT(told, kThreads * kRounds);
  EXPECT_EQ(0, newerThanTheRead) << "subscriptions of " << kThreads * kRounds;
  EXPECT_EQ(0, outOfOrder) << "updates of " << told;
}

}  // namespace
