// The whole road on virtual platform time: configuration, query, file, send. The
// first logging service drops the connection; the manager switches to the second,
// which receives every archived row of the range.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IntegerVar.hxx"
#include "LoggingService.h"
#include "ManFiles.h"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "ManTime.h"
#include "MirelowFixture.h"
#include "Platform.hxx"
#include "Resources.hxx"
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

// The store lines that make the manager read the range into `dataPath` and send it to the
// logging services on `ports`, in turn.
std::string rangeStore(const std::string& dataPath, const std::vector<int>& ports) {
  std::string portList;
  for (const int port : ports) portList += (portList.empty() ? "" : ", ") + std::to_string(port);
  const std::string hostList = ports.size() == 1 ? "[\"127.0.0.1\"]" : "[\"127.0.0.1\", \"127.0.0.1\"]";
  return "element Mir.Settings.tcp_RemoteHostList DYNTEXT = " + hostList + "\n" +
         "element Mir.Settings.tcp_RemotePortList DYNINT = [" + portList + "]\n" +
         "element Mir.Settings.tcp_Timeout INT = 0\n"
         "element MirArch1.Settings.arch_DataPath TEXT = \"" +
         dataPath + "\"\n" +
         "element MirArch1.Settings.arch_LastDpe INT = -1\n"
         "element MirArch1.State.st_CommandIn INT = 10\n"
         "history Plant.temp " +
         std::to_string(RANGE_START_MS + 60000) + " = 20.25\n" + "history Plant.temp " +
         std::to_string(RANGE_START_MS + 120000) + " = 20.5\n" + "history Plant.temp " +
         std::to_string(RANGE_START_MS + 3600000 + 5000) + " = 99\n" + "history Plant.level " +
         std::to_string(RANGE_START_MS + 90000) + " = 3.75\n";
}

const char* const RANGE_CONFIG =
    "[Arch1]\ndpe = Plant.temp\nname = temp\ndpe =\nalias = LevelAlias\nname = level\n";

class EndToEndThreads : public MirelowTest {
 protected:
  void SetUp() override {
    MirelowTest::SetUp();
    reloadStoreWithout({"tcp_RemoteHostList", "tcp_RemotePortList", "tcp_Timeout", "arch_DataPath",
                        "arch_LastDpe", "MirArch1.State.st_CommandIn"});
    ManRoot::setHostChooser(&firstCandidate);
    ManTime::setSleeper(&briefly);
  }
  void TearDown() override {
    ManRoot::setHostChooser(nullptr);
    ManTime::setSleeper(nullptr);
    MirelowTest::TearDown();
  }

  // The archive's state while the manager writes it from its own thread.
  static int32_t runningStateOut() {
    const std::unique_ptr<Variable> value = Platform::readAsOtherManager("MirArch1.State.st_StateOut");
    return value ? static_cast<const IntegerVar&>(*value).getValue() : 0;
  }

  // Runs the manager until `taking` has the range's file and the supervision has taken it
  // from the queue (a stop would leave it there), then tells it to end.
  ManRoot& runUntilSentTo(const LoggingService& taking) {
    ManRoot& manager = makeRoot();
    std::thread runner([&manager] { manager.run(); });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto done = [&] {
      return taking.deliveries() > 0 && manager.sendQueue().empty() &&
             runningStateOut() == 1090;
    };
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Platform::writeAsOtherManager("Mir.State.st_CommandIn", IntegerVar(99));
    runner.join();
    return manager;
  }

  // Every archived row of the range, and nothing else, in one file.
  static void expectTheRange(const LoggingService& taking) {
    ASSERT_EQ(taking.received().size(), 1u);
    const std::string rows = taking.received()[0].content;
    EXPECT_EQ(occurrences(rows, "<row "), 3u) << rows;
    EXPECT_EQ(occurrences(rows, "<row var=\"temp\" dpe=\"Plant.temp\"><v>20.25</v></row>\n"), 1u) << rows;
    EXPECT_EQ(occurrences(rows, "<row var=\"temp\" dpe=\"Plant.temp\"><v>20.5</v></row>\n"), 1u) << rows;
    EXPECT_EQ(occurrences(rows, "<row var=\"level\" dpe=\"Plant.level\"><v>3.75</v></row>\n"), 1u) << rows;
  }
};

TEST_F(EndToEndThreads, AnArchivedRangeReachesTheSecondLoggingServiceAfterTheFirstDropsIt) {
  LoggingService dropping;
  dropping.script({"close"});
  LoggingService taking;
  Platform::store().loadText(rangeStore(directory, {dropping.port(), taking.port()}), "end to end");
  writeConfig(RANGE_CONFIG);
  ManRoot& manager = runUntilSentTo(taking);

  EXPECT_EQ(dropping.deliveries(), 1u);
  expectTheRange(taking);
  const std::string log = takeLog();
  EXPECT_NE(
      log.find(") 127.0.0.1:" + std::to_string(dropping.port()) + ": connection closed without reply\n"),
      std::string::npos)
      << log;
  EXPECT_GE(static_cast<const TimeVar&>(*Platform::store().read("MirArch1.Settings.arch_LastRefStart"))
                .getSeconds(),
            RANGE_END_S + 1);
  EXPECT_EQ(intValue("MirArch1.State.st_StateOut"), 1090);
  EXPECT_EQ(Platform::store().read("Mir.Settings.tcp_RemoteHost")->formatValue().str(), "\"127.0.0.1\"");
  EXPECT_EQ(intValue("Mir.Settings.tcp_RemotePort"), taking.port());
  EXPECT_EQ(manager.state(), 1090);
  EXPECT_TRUE(manager.sendQueue().empty());
}

// A project folder whose name has letters outside Windows' ANSI code page: its platform
// configuration, its store file, the manager's configuration and the data path in it are
// all found, and the range's file is written, sent and removed.
TEST_F(EndToEndThreads, AProjectFolderNamedOutsideTheAnsiCodePageIsReadAndItsRangeSent) {
  LoggingService taking;
  const std::string project = directory + "/" + u8"proj\u00e9_\u0416";
  const std::string data = project + "/data";
  ASSERT_TRUE(std::filesystem::create_directories(std::filesystem::u8path(project + "/config")));
  writeFile(project + "/config/config", "[general]\nstoreFile = range.store\n");
  writeFile(project + "/range.store", rangeStore(data, {taking.port()}));
  writeFile(project + "/mirelow.cfg", RANGE_CONFIG);
  Resources::reset();
  beginResources(project);
  ManRoot& manager = runUntilSentTo(taking);

  expectTheRange(taking);
  const std::string log = takeLog();
  EXPECT_EQ(log.find("doesn't exist"), std::string::npos) << log;
  EXPECT_EQ(manager.state(), 1090) << log;
  EXPECT_TRUE(ManFiles::listXml(data).empty()) << "the sent file is removed";
}

}  // namespace
