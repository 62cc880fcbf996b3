// The whole road on virtual platform time: configuration, query, file, send. The
// first logging service drops the connection; the manager switches to the second,
// which receives every archived row of the range.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "IntegerVar.hxx"
#include "LoggingService.h"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "ManTime.h"
#include "MirelowFixture.h"
#include "Platform.hxx"
#include "TimeVar.hxx"

namespace {

// The store's range: 2024-01-15 07:00 to 08:00 UTC.
constexpr int64_t RANGE_START_MS = 1705302000000;
constexpr int64_t RANGE_END_S = 1705305600;

int32_t firstCandidate(int32_t) {
  return 0;
}

void briefly(int64_t) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

class EndToEndThreads : public MirelowTest {
 protected:
  void TearDown() override {
    ManRoot::setHostChooser(nullptr);
    ManTime::setSleeper(nullptr);
    MirelowTest::TearDown();
  }
};

TEST_F(EndToEndThreads, AnArchivedRangeReachesTheSecondLoggingServiceAfterTheFirstDropsIt) {
  LoggingService dropping;
  dropping.script({"close"});
  LoggingService taking;
  reloadStoreWithout({"tcp_RemoteHostList", "tcp_RemotePortList", "tcp_Timeout", "arch_DataPath", "arch_LastDpe",
                      "MirArch1.State.st_CommandIn"});
  Platform::store().loadText(
      "element Mir.Settings.tcp_RemoteHostList DYNTEXT = [\"127.0.0.1\", \"127.0.0.1\"]\n"
      "element Mir.Settings.tcp_RemotePortList DYNINT = [" +
          std::to_string(dropping.port()) + ", " + std::to_string(taking.port()) +
          "]\n"
          "element Mir.Settings.tcp_Timeout INT = 0\n"
          "element MirArch1.Settings.arch_DataPath TEXT = \"" + directory +
          "\"\n"
          "element MirArch1.Settings.arch_LastDpe INT = -1\n"
          "element MirArch1.State.st_CommandIn INT = 10\n"
          "history Plant.temp " + std::to_string(RANGE_START_MS + 60000) + " = 20.25\n" +
          "history Plant.temp " + std::to_string(RANGE_START_MS + 120000) + " = 20.5\n" +
          "history Plant.temp " + std::to_string(RANGE_START_MS + 3600000 + 5000) + " = 99\n" +
          "history Plant.level " + std::to_string(RANGE_START_MS + 90000) + " = 3.75\n",
      "end to end");
  writeConfig("[Arch1]\ndpe = Plant.temp\nname = temp\ndpe =\nalias = LevelAlias\nname = level\n");
  ManRoot::setHostChooser(&firstCandidate);
  ManTime::setSleeper(&briefly);
  ManRoot& manager = makeRoot();
  std::thread runner([&manager] { manager.run(); });

  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The range is done once its file has been sent and the supervision has taken it
  // from the queue (a stop would leave it there); the manager is then told to end.
  const auto done = [&] {
    return taking.deliveries() > 0 && manager.sendQueue().empty() && intValue("MirArch1.State.st_StateOut") == 1090;
  };
  while (!done() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Platform::writeAsOtherManager("Mir.State.st_CommandIn", IntegerVar(99));
  runner.join();

  EXPECT_EQ(dropping.deliveries(), 1u);
  ASSERT_EQ(taking.received().size(), 1u);
  const std::string rows = taking.received()[0].content;
  EXPECT_EQ(occurrences(rows, "<row "), 3u) << rows;
  EXPECT_EQ(occurrences(rows, "<row var=\"temp\" dpe=\"Plant.temp\"><v>20.25</v></row>\n"), 1u) << rows;
  EXPECT_EQ(occurrences(rows, "<row var=\"temp\" dpe=\"Plant.temp\"><v>20.5</v></row>\n"), 1u) << rows;
  EXPECT_EQ(occurrences(rows, "<row var=\"level\" dpe=\"Plant.level\"><v>3.75</v></row>\n"), 1u) << rows;

  const std::string log = takeLog();
  EXPECT_NE(log.find(") 127.0.0.1:" + std::to_string(dropping.port()) + ": connection closed without reply\n"),
            std::string::npos)
      << log;
  EXPECT_GE(static_cast<const TimeVar&>(*Platform::store().read("MirArch1.Settings.arch_LastRefStart")).getSeconds(),
            RANGE_END_S + 1);
  EXPECT_EQ(intValue("MirArch1.State.st_StateOut"), 1090);
  EXPECT_EQ(Platform::store().read("Mir.Settings.tcp_RemoteHost")->formatValue().str(), "\"127.0.0.1\"");
  EXPECT_EQ(intValue("Mir.Settings.tcp_RemotePort"), taking.port());
  EXPECT_EQ(manager.state(), 1090);
  EXPECT_TRUE(manager.sendQueue().empty());
}

}  // namespace
