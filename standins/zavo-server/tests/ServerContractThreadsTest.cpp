#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ManCommon.h"
#include "ZavoServerClient.h"
#include "ZavoServerControls.h"
#include "apmDataAccess.h"
#include "qelServer.h"
#include "zavolibs.h"

namespace {

// Serves reads with the number of reads so far under the tag "value"; can
// fail, or hold the library's thread until released.
class CountingAccess : public apmDataAccess {
 public:
  using apmDataAccess::apmDataAccess;

  // Each call first counts its entry and wakes awaitEntered, then blocks while held, so a test can
  // park the library's thread inside a read.
  void get(kivData* out, const kivData*) override {
    std::unique_lock<std::mutex> lock(m_Mutex);
    ++m_Entered;
    m_Cv.notify_all();
    m_Cv.wait(lock, [this] { return !m_Held; });
    // The failure is thrown only after the hold is released, so a failure set while held still
    // reaches the waiting read.
    if (m_Failure) throw srvPropEx(m_Failure->c_str());
    // The count is raised only on success, so the first successful read answers 1.
    out->insert("value", ++m_Reads);
  }

  void fail(const char* text) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Failure = text;
  }
  void hold(bool held) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Held = held;
    m_Cv.notify_all();
  }
  // Waits until `get` was entered `count` times.
  void awaitEntered(int count) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Cv.wait(lock, [&] { return m_Entered >= count; });
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Cv;
  bool m_Held = false;
  int m_Entered = 0;
  int32_t m_Reads = 0;
  std::optional<std::string> m_Failure;
};

// Waits, in steps of a millisecond, for the server's set queue to reach `size`.
bool awaitSetQueue(uint32_t size) {
  // The limit is 5000 one-millisecond steps, about five seconds, before the test gives up.
  for (int i = 0; i < 5000; ++i) {
    if (theServer.load()->setQueueSize() == size) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class ServerContractThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first, so nothing from an earlier test, neither server nor recorded calls, is carried
    // into this one.
    ZavoServerControls::reset();
    zavolibsInit(0, nullptr);
    ASSERT_NE(theServer.load(), nullptr);
    // "in" becomes property 0 and "out" property 1 of device 0, the indices later tests use.
    in_ = addProperty("dev1", "in", 3);
    out_ = addProperty("dev1", "out", 2);
  }

  void TearDown() override { ZavoServerControls::reset(); }

  CountingAccess* addProperty(const char* dev, const char* prop, int direction) {
    qelServer* server = theServer;
    qelDev* device = server->dev(server->add(dev));
    qelProp* property = device->prop(device->add(prop));
    property->direction(direction);
    auto* access = new CountingAccess(property);
    // Only after this call is the property served through `access`.
    zavolibsAttachDda2Prop(access);
    return access;
  }

  // A client's set of the value 7 on device$property, waiting on its own thread.
  static std::future<ZavoServerReply> setFromClient(const char* dev, const char* prop) {
    // std::launch::async makes the blocking set run on a new thread, so the test can go on while
    // the set waits in the queue.
    return std::async(std::launch::async, [dev, prop] {
      kivData value;
      value.insert("value", int32_t{7});
      return ZavoServerClient::set(dev, prop, value);
    });
  }

  CountingAccess* in_ = nullptr;
  CountingAccess* out_ = nullptr;
};

TEST_F(ServerContractThreads, CreationHeldBackUntilTheServerIsMade) {
  // SetUp already made a server, so it is reset again before the creation is held back.
  ZavoServerControls::reset();
  ZavoServerControls::holdServerCreation(true);
  zavolibsInit(0, nullptr);
  EXPECT_EQ(theServer.load(), nullptr);
  ZavoServerControls::createServer();
  EXPECT_NE(theServer.load(), nullptr);
  // The reset cleared SetUp's recorded calls, so only this test's init is listed.
  EXPECT_EQ(ZavoServerControls::calls(), std::vector<std::string>{"zavolibsInit"});
}

TEST_F(ServerContractThreads, KnownNamesKeepTheirIndicesAndBadIndicesThrowZero) {
  qelServer* server = theServer;
  // Adding a known name returns its existing index: dev1 came from SetUp and "out" is already
  // property 1.
  EXPECT_EQ(server->add("dev1"), 0);
  EXPECT_EQ(server->add("dev2"), 1);
  EXPECT_EQ(server->dev(0)->add("out"), 1);
  EXPECT_EQ(server->dev(0)->prop(1)->dev(), 0);
  // With two devices, and two properties on device 0, -1 and 2 lie just outside either range on
  // each side.
  for (int bad : {-1, 2}) {
    EXPECT_THROW(server->dev(bad), int);
    EXPECT_THROW(server->dev(0)->prop(bad), int);
  }
}

TEST_F(ServerContractThreads, NamesAreFoundWithinTheirDevice) {
  qelServer* server = theServer;
  qelDev* dev2 = server->dev(server->add("dev2"));
  const int in2 = dev2->add("in");
  EXPECT_EQ(dev2->add("extra"), in2 + 1);
  EXPECT_EQ(dev2->add("in"), in2);
  EXPECT_EQ(server->find("dev1", "in"), server->dev(0)->prop(0));
  EXPECT_EQ(server->find("dev2", "in"), dev2->prop(in2));
  EXPECT_EQ(server->find("dev1", "extra"), nullptr);
  EXPECT_EQ(server->find("dev3", "in"), nullptr);
  // A null name is the empty name.
  const int unnamedDev = server->add(nullptr);
  EXPECT_EQ(server->add(""), unnamedDev);
  const qelProp* unnamed = dev2->prop(dev2->add(nullptr));
  EXPECT_EQ(server->find("dev2", ""), unnamed);
  // Many names, added again after the index has grown, keep their first index.
  qelDev* dev3 = server->dev(server->add("dev3"));
  constexpr int kMany = 3000;
  // 3000 names make the name index grow many times; adding them again in reverse then checks that
  // none changed index.
  for (int i = 0; i < kMany; ++i) ASSERT_EQ(dev3->add(("p" + std::to_string(i)).c_str()), i);
  for (int i = kMany - 1; i >= 0; --i) {
    const std::string name = "p" + std::to_string(i);
    ASSERT_EQ(dev3->add(name.c_str()), i);
    ASSERT_EQ(server->find("dev3", name.c_str()), dev3->prop(i));
  }
  EXPECT_EQ(dev3->props(), kMany);
  EXPECT_EQ(server->find("dev3", "p3000"), nullptr);
}

TEST_F(ServerContractThreads, ReadsAreServedOnlyWhileStartedAndCarryFailures) {
  // Before zavolibsStart a read is refused, not served.
  EXPECT_EQ(ZavoServerClient::read("dev1", "in").error, "server not started");
  zavolibsStart();

  ZavoServerReply reply = ZavoServerClient::read("dev1", "in");
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.data.extractInt("value"), 1);

  EXPECT_EQ(ZavoServerClient::read("dev1", "nothing").error, "no property dev1$nothing");
  // An empty failure text still makes the reply fail, so a failure is told by `ok`, not by the
  // error text.
  in_->fail("");
  reply = ZavoServerClient::read("dev1", "in");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "");
  in_->fail("broken");
  EXPECT_EQ(ZavoServerClient::read("dev1", "in").error, "broken");
}

TEST_F(ServerContractThreads, SubscribersGetACopyOfEachUpdateFilledThroughGet) {
  zavolibsStart();
  std::string error;
  auto first = ZavoServerClient::subscribe("dev1", "in", error);
  auto second = ZavoServerClient::subscribe("dev1", "in", error);
  ASSERT_TRUE(first && second) << error;

  // The update carries no data of its own; each subscriber's copy is filled through the access's
  // get, hence the value 1.
  theServer.load()->dev(0)->prop(0)->update(new kivData);
  ZavoServerReply got;
  ASSERT_TRUE(first->next(got, 5000));
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.data.extractInt("value"), 1);
  ASSERT_TRUE(second->next(got, 5000));
  EXPECT_EQ(got.data.extractInt("value"), 1);

  ZavoServerClient::unsubscribe(first);
  in_->fail("gone");
  // After the unsubscribe, only `second` receives the update, and a failing get reaches it as an
  // error reply.
  theServer.load()->dev(0)->prop(0)->update(nullptr);
  ASSERT_TRUE(second->next(got, 5000));
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error, "gone");
  EXPECT_EQ(first->size(), 0u);
}

TEST_F(ServerContractThreads, UpdateQueueKeepsItsBoundByDroppingTheOldestOfTheSameProperty) {
  CountingAccess* other = addProperty("dev2", "p", 3);
  // The asynchronous update queue holds at most two entries from here on.
  g_manMaxAsyncUpdates = 2;
  zavolibsStart();
  qelProp* in = theServer.load()->dev(0)->prop(0);
  qelProp* p = theServer.load()->dev(1)->prop(0);
  // Holding the access parks the library's thread inside the first update, so the following
  // updates stay queued.
  in_->hold(true);
  in->update(nullptr);
  in_->awaitEntered(1);  // the thread now holds the first update

  kivData* firstOfIn = new kivData;
  firstOfIn->insert("marker", int32_t{1});
  in->update(firstOfIn);
  // The queue now holds the marked update of `in` and the update of `p`.
  p->update(nullptr);
  EXPECT_EQ(theServer.load()->updateQueueSize(), 2u);
  in->update(nullptr);  // pushes out the update of `in` queued before
  EXPECT_EQ(theServer.load()->updateQueueSize(), 2u);

  std::string error;
  auto inbox = ZavoServerClient::subscribe("dev1", "in", error);
  ASSERT_TRUE(inbox) << error;
  in_->hold(false);
  ZavoServerReply got;
  ASSERT_TRUE(inbox->next(got, 5000));
  // The marked update was the one dropped, so no reply seen by the subscriber carries the marker.
  EXPECT_FALSE(got.data.contains("marker"));
  // The update of `p` was kept and is still served after the release.
  other->awaitEntered(1);
}

TEST_F(ServerContractThreads, InjectedUpdateFailuresAreThrownOnce) {
  qelProp* in = theServer.load()->dev(0)->prop(0);
  // Each injected failure applies to the next update only; the third update here must pass.
  ZavoServerControls::failNextUpdate(ZavoServerControls::UpdateFailure::PropEx, "prop");
  EXPECT_THROW(in->update(new kivData), srvPropEx);
  ZavoServerControls::failNextUpdate(ZavoServerControls::UpdateFailure::SrvEx, "srv");
  try {
    in->update(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const srvEx& ex) {
    EXPECT_STREQ(ex.mess(), "srv");
  }
  EXPECT_NO_THROW(in->update(nullptr));
}

TEST_F(ServerContractThreads, SetsQueueInArrivalOrderAndAreAnsweredAtEof) {
  zavolibsStart();
  auto first = setFromClient("dev1", "in");
  // Waiting on the queue size makes the two sets queue in a known order.
  ASSERT_TRUE(awaitSetQueue(1));
  CountingAccess* second = addProperty("dev2", "p", 1);
  auto later = setFromClient("dev2", "p");
  ASSERT_TRUE(awaitSetQueue(2));

  // A set on "out" is refused at once and never enters the queue.
  const ZavoServerReply refused = ZavoServerClient::set("dev1", "out", kivData());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "out is not settable");
  EXPECT_EQ(theServer.load()->setQueueSize(), 2u);

  qelProp* prop = nullptr;
  const qelProp::kiv_set* request = nullptr;
  // has_set hands out queued sets in arrival order without removing them: the queue stays at two.
  ASSERT_TRUE(apmDataAccess::has_set(prop, request));
  EXPECT_EQ(prop->apm(), in_);
  EXPECT_EQ(request->data.extractInt("value"), 7);
  ASSERT_TRUE(apmDataAccess::has_set(prop, request));
  EXPECT_EQ(prop->apm(), second);
  EXPECT_FALSE(apmDataAccess::has_set(prop, request));
  EXPECT_EQ(theServer.load()->setQueueSize(), 2u);

  // eof_set answers the set of that property and only then removes it from the queue.
  apmDataAccess::eof_set(theServer.load()->dev(0)->prop(0));
  EXPECT_TRUE(first.get().ok);
  EXPECT_EQ(theServer.load()->setQueueSize(), 1u);

  // Stopping answers every set still queued with "server stopped" and refuses reads again.
  zavolibsStop();
  EXPECT_EQ(later.get().error, "server stopped");
  EXPECT_EQ(ZavoServerClient::read("dev1", "in").error, "server not started");
  // The calls since the reset in SetUp, in order, include the attach for the property added after
  // the start.
  EXPECT_EQ(ZavoServerControls::calls(),
            (std::vector<std::string>{"zavolibsInit", "zavolibsAttachDda2Prop", "zavolibsAttachDda2Prop",
                                      "zavolibsStart", "zavolibsAttachDda2Prop", "zavolibsStop"}));
}

TEST_F(ServerContractThreads, SetsStillWaitingWhenTheServerGoesAreAnswered) {
  zavolibsStart();
  auto waiting = setFromClient("dev1", "in");
  ASSERT_TRUE(awaitSetQueue(1));
  // A reset while a set still waits answers it rather than leaving the client's thread blocked.
  ZavoServerControls::reset();
  ZavoServerReply reply;
  ASSERT_NO_THROW(reply = waiting.get());
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "server deleted");
}

}  // namespace
