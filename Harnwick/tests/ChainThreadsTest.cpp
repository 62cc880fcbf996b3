/*
 * Runs the driver through runDriver on a store loaded from text, stopping it after three turns,
 * and checks what it prints: its threads start and end in order, the internal elements it writes
 * once their names are resolved, and how it reacts to signals. TestNames replaces name resolution
 * so a test can hand out valid, all-zero or no identifiers. With all-zero or none, the loaded
 * values stay. The last test calls the manager's signal handler in this process while the log's
 * write lock is held.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

#include "DriverPlatform.hxx"
#include "DriverRun.h"
#include "DrvHooks.h"
#include "DrvRsrce.hxx"
#include "Platform.hxx"
#include "dpeIntern.h"
#include "qelDrvManager.h"

namespace {

// Each element that has a starting value shows whether the driver wrote it: after a run with
// resolved names each one reads differently (QueueOverflow 0, KivSetMess empty, DT "ZAVO").
constexpr const char* STORE =
    "element ZavoDrv1.drv_MainArgs TEXT\n"
    "element ZavoDrv1.drv_Num INT\n"
    "element ZavoDrv1.zavo_QueueOverflow BIT = true\n"
    "element ZavoDrv1.zavo_KivSetMess TEXT = \"old\"\n"
    "element _Driver2.DT TEXT = \"none\"\n";

// Valid fills identifiers with Manager::getId, AllZero leaves them default-constructed, None does
// not touch the registry.
enum class Names { Valid, AllZero, None };

// Stands in for the name resolution of the internal elements: when the
// framework asks whether every name is resolved, the registry's identifiers
// are set as the test says.
class TestNames : public DrvRsrce {
 public:
  explicit TestNames(Names names) : names_(names) {}

  // Each registry entry gets a fresh identifier, but only Valid asks Manager::getId to fill it.
  // The answer is true in every case, so the framework goes on even when nothing was resolved.
  bool allIdsGot() override {
    if (names_ == Names::None) return true;
    for (int i = 0; i < theDpeIntern.len(); ++i) {
      auto id = std::make_unique<DpIdentifier>();
      if (names_ == Names::Valid) Manager::getId(theDpeIntern.key(i), *id);
      theDpeIntern.get(i)->ident = std::move(id);
    }
    return true;
  }

 private:
  Names names_;
};

// Prints the four store elements, "?" when a read gives null, then every internal registry key,
// marked " period" when its period flag is set. The first test looks for these lines.
void printElements() {
  for (const char* name : {"ZavoDrv1.drv_MainArgs", "ZavoDrv1.zavo_QueueOverflow", "ZavoDrv1.zavo_KivSetMess",
                           "_Driver2.DT"}) {
    std::unique_ptr<Variable> value = Platform::store().read(name);
    std::printf("%s = %s\n", name, value ? value->formatValue(CharString()).c_str() : "?");
  }
  for (int i = 0; i < theDpeIntern.len(); ++i) {
    std::printf("intern %s%s\n", theDpeIntern.key(i), theDpeIntern.get(i)->period ? " period" : "");
  }
}

// The driver gets "-num 2 -db ZavoDrv1 -m 1". The setup loads the store, limits the run to three
// turns and installs the resolver, then runs `prepare`, so a test's hooks come after these
// defaults.
ChildResult runChain(Names names, const std::function<void()>& prepare = {}) {
  return runDriver(
      FULL_SECTION, {"-num", "2", "-db", "ZavoDrv1", "-m", "1"},
      [&] {
        Platform::store().loadText(STORE, "test");
        DriverPlatform::stopAfterTurns(3);
        // Serves the framework from now on, as the last resources made.
        static std::unique_ptr<TestNames> resolver;
        resolver = std::make_unique<TestNames>(names);
        if (prepare) prepare();
      },
      &printElements);
}

TEST(ChainThreads, StartsOnTheStandInsAndEndsInOrder) {
  const ChildResult child = runChain(Names::Valid);
  EXPECT_TRUE(child.exitedWith(0)) << child.output;
  // "-m 0x00000001" is the -m 1 argument as drv_MainArgs receives it.
  const std::vector<std::string> order = {
      "======== Config info ========",
      "Zavo client library (simulated devices)\n",
      "(INFO at ",
      ") no ZAVO config file\n",
      ") simulated Zavo service: servers 'srv1', test server ''",
      ") KIV subscriber thread is waiting for _Vey_ZavoClient_ContextFilter data\n",
      ") KIV subscriber thread has been terminated\n",
      "ZavoDrv1.drv_MainArgs = -m 0x00000001\n",
      "ZavoDrv1.zavo_QueueOverflow = 0\n",
      "ZavoDrv1.zavo_KivSetMess = \n",
      "_Driver2.DT = ZAVO\n",
      "intern ZavoDrv1.drv_MainArgs:_original.._value\n",
      "intern ZavoDrv1.drv_Num:_original.._value period\n",
      "intern ZavoDrv1.zavo_QueueOverflow:_original.._value\n",
      "intern ZavoDrv1.zavo_KivSetMess:_original.._value\n",
      "intern ZavoDrv1.rbac_Token:_original.._value\n",
      "intern ZavoClient_Filters.:_original.._value\n",
      "intern _Driver2.DT:_original.._value\n",
      "intern _DataManager.Backup.Status:_original.._value\n",
      "exit 0\n",
  };
  size_t at = 0;
  // Each text is searched from where the previous one was found, so the order must hold while
  // other lines may come in between.
  for (const std::string& text : order) {
    at = child.find(text, at);
    ASSERT_NE(at, std::string::npos) << text << "\n" << child.output;
  }
  // These thread ends are only required to appear, at no fixed place in the order.
  for (const char* name : {"KIV sender thread", "PVSS SQ,GQ and polling thread", "Statistics thread"}) {
    EXPECT_TRUE(child.has(std::string(") ") + name + " has been terminated\n")) << name << "\n" << child.output;
  }
}

TEST(ChainThreads, UnresolvedElementsAreNotWritten) {
  // Here drv_MainArgs reads empty because STORE gives it no value, and the other three keep what
  // STORE loaded.
  for (Names names : {Names::AllZero, Names::None}) {
    const ChildResult child = runChain(names);
    EXPECT_TRUE(child.exitedWith(0)) << child.output;
    EXPECT_TRUE(child.has("ZavoDrv1.drv_MainArgs = \n")) << child.output;
    EXPECT_TRUE(child.has("ZavoDrv1.zavo_QueueOverflow = 1\n")) << child.output;
    EXPECT_TRUE(child.has("ZavoDrv1.zavo_KivSetMess = old\n")) << child.output;
    EXPECT_TRUE(child.has("_Driver2.DT = none\n")) << child.output;
  }
}

TEST(ChainThreads, TerminationSignalAbortsWithoutStop) {
  // SIGTERM is raised between every turn, so the child must die by SIGABRT after reporting
  // SIGTERM, without the abort being reported as a signal of its own.
  const ChildResult child = runChain(Names::Valid, [] {
    DriverPlatform::setBetweenTurns([](uint64_t) { std::raise(SIGTERM); });
  });
  EXPECT_TRUE(child.killedBy(SIGABRT)) << child.output;
  EXPECT_TRUE(child.has(") The ZavoClient driver is being terminated by SIGTERM\n")) << child.output;
  EXPECT_FALSE(child.has("terminated by SIGABRT")) << child.output;
  // Worker threads may still see the exit flag and say they ended before
  // abort() lands; the orderly end would print the exit line.
  EXPECT_FALSE(child.has("exit ")) << child.output;
}

TEST(ChainThreads, UnknownSignalIsLoggedAndTheDriverGoesOn) {
  const ChildResult child = runChain(Names::Valid, [] {
    // The manager's handler is installed for SIGUSR1, which is raised once after the first turn.
    // It must be logged as unknown before the sender thread ends, and the driver still exits with
    // 0.
    std::signal(SIGUSR1, Manager::sigHdl);
    DriverPlatform::setBetweenTurns([](uint64_t turns) {
      if (turns == 1) std::raise(SIGUSR1);
    });
  });
  EXPECT_TRUE(child.exitedWith(0)) << child.output;
  const size_t unknown = child.find(") The ZavoClient driver has got an unknown signal\n");
  EXPECT_NE(unknown, std::string::npos) << child.output;
  EXPECT_LT(unknown, child.find(") KIV sender thread has been terminated\n")) << child.output;
}

// The handler is called directly while this thread holds the log's write lock, so waiting for that
// lock would hang the test; its message must still reach standard output.
TEST(ChainThreads, SignalWhileTheLogLockIsHeldDoesNotWaitForIt) {
  qelDrvManager manager;
  ::testing::internal::CaptureStdout();
  writeLock();
  manager.signalHandler(SIGUSR1);
  writeUnlock();
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("The ZavoClient driver has got an unknown signal\n"),
            std::string::npos);
}

}  // namespace
