#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "FloatVar.hxx"
#include "ManRoot.h"
#include "Platform.hxx"
#include "PublishFixture.h"
#include "TimeVar.hxx"
#include "ZavoServerClient.h"

namespace {

const char* const kDescriptions =
    "[dev1]\n"
    "dpe=Plant.level\nproperty=level\ndirection=in/out\nvalue=double\ntime=longlong\n"
    "dpe=Plant.name\nproperty=name\ndirection=out\nvalue=string\ntime=longlong\n";

// Days ahead of the start, so that the manager's running virtual clock does
// not reach it.
constexpr int64_t CLIENT_MS = SelvaneFixture::START_MS + 10LL * 24 * 3600 * 1000;

// The whole manager on the stand-ins: `run` on its own thread, on virtual
// platform time, with middleware clients on the test's thread.
class PublishThreads : public SelvaneFixture {
 protected:
  void SetUp() override {
    SelvaneFixture::SetUp();
    // Of this process: copies of the suite run side by side.
    path_ = ::testing::TempDir() + "selvane_publish_threads." + std::to_string(getpid()) + ".cfg";
    std::ofstream(path_) << kDescriptions;
    std::string settings = settingsStore();
    const std::string configured = "\"/config/selvane.cfg\"";
    settings.replace(settings.find(configured), configured.size(), "\"" + path_ + "\"");
    loadStore(settings + plantStore());
  }
  void TearDown() override {
    std::remove(path_.c_str());
    SelvaneFixture::TearDown();
  }

  // Waits, in real time, until the library serves. Its start is recorded
  // before its threads run, so a client read is tried until it is no longer
  // refused as not started.
  static bool awaitStart() {
    for (int i = 0; i < 5000; ++i) {
      if (ZavoServerClient::read("dev1", "level").error != "server not started") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // The last set request the manager made of the platform.
  static DpRequest lastSet() {
    DpRequest found(DpRequestKind::Set);
    for (const DpRequest& request : Platform::requests()) {
      if (request.kind == DpRequestKind::Set && request.ids.size() == 1 &&
          request.values[0]->isA() == FLOAT_VAR) {
        found = request;
      }
    }
    return found;
  }

  static double valueOf(const DpRequest& set) {
    return static_cast<const FloatVar&>(*set.values.at(0)).getValue();
  }

  std::string path_;
};

TEST_F(PublishThreads, ClientsReadSubscribeAndSetUntilTheManagerEnds) {
  ManRoot root(0, nullptr);
  ::testing::internal::CaptureStdout();
  std::thread manager([&] { root.run(); });
  // A failed assertion still ends the manager, joins it and ends the capture,
  // which left open would abort every later test of the program.
  struct Ender {
    std::thread& manager;
    bool capturing = true;
    ~Ender() {
      s_Exit = true;
      if (manager.joinable()) manager.join();
      if (capturing) std::fputs(::testing::internal::GetCapturedStdout().c_str(), stdout);
    }
  } ender{manager};
  ASSERT_TRUE(awaitStart());

  ZavoServerReply reply = ZavoServerClient::read("dev1", "level");
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.data.extractDouble("value"), 2.5);

  std::string error;
  auto inbox = ZavoServerClient::subscribe("dev1", "level", error);
  ASSERT_TRUE(inbox) << error;
  Platform::writeAsOtherManager("Plant.level", FloatVar(3.5));
  ASSERT_TRUE(inbox->next(reply, ZavoServerClient::DEFAULT_WAIT_MS));
  EXPECT_EQ(reply.data.extractDouble("value"), 3.5);

  kivData plain;
  plain.insert("value", 4.5);
  reply = ZavoServerClient::set("dev1", "level", plain);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_FALSE(lastSet().timed);
  EXPECT_EQ(valueOf(lastSet()), 4.5);
  // The set's hotlink, then the element as read again after the set.
  for (int notified = 0; notified < 2; ++notified) {
    ASSERT_TRUE(inbox->next(reply, ZavoServerClient::DEFAULT_WAIT_MS));
    EXPECT_EQ(reply.data.extractDouble("value"), 4.5);
  }

  kivData timed;
  timed.insert("value", 5.5);
  timed.insert("stamp", longlong{CLIENT_MS});
  reply = ZavoServerClient::set("dev1", "level", timed);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_TRUE(lastSet().timed);
  EXPECT_EQ(lastSet().sourceTime.toMilliSeconds(), CLIENT_MS);
  for (int notified = 0; notified < 2; ++notified) {
    ASSERT_TRUE(inbox->next(reply, ZavoServerClient::DEFAULT_WAIT_MS));
    EXPECT_EQ(reply.data.extractDouble("value"), 5.5);
    EXPECT_EQ(reply.data.extractLong("stamp"), CLIENT_MS);
  }

  kivData name;
  name.insert("value", "valve");
  reply = ZavoServerClient::set("dev1", "name", name);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "name is not settable");

  s_Exit = true;
  manager.join();
  ender.capturing = false;
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("(ERRO"), std::string::npos) << out;
  EXPECT_EQ(out.find("(WARN"), std::string::npos) << out;
  EXPECT_NE(out.find(") The ZavoServer Manager has been terminated\n"), std::string::npos) << out;
  EXPECT_EQ(ZavoServerControls::calls().back(), "zavolibsStop");
  Platform::writeAsOtherManager("Plant.level", FloatVar(6.5));
  EXPECT_EQ(Platform::pendingDeliveries(), 0u) << "the element connections were ended";
  ZavoServerClient::unsubscribe(inbox);
}

}  // namespace
