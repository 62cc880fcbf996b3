// Mirelow's configuration file read into archives over a small datapoint store.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "ManClock.h"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "ManRoot.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "Resources.hxx"
#include "TextVar.hxx"

namespace {

const char* const STORE = R"(
element Mir.Settings.man_ConfigPath TEXT = ""
element Mir.Settings.man_ArchList DYNTEXT = ["MirArch1", "MirArch2"]
element Mir.Settings.tcp_LocalHost TEXT = "localhost"
element Mir.Settings.tcp_RemoteHostList DYNTEXT = ["h1"]
element Mir.Settings.tcp_RemotePortList DYNINT = [1001]
element Mir.State.ev_MessageOut INT = 0
element MirArch1.Settings.arch_DataPath TEXT = "/tmp"
element MirArch1.Settings.arch_MaxCpuUsage FLOAT = 0.5
element MirArch1.Settings.sql_Period INT = 60
element MirArch1.Settings.sql_AlwaysUsePeriod BIT = false
element MirArch1.Settings.sql_MaxDpeNumber INT = 50
element MirArch1.Settings.arch_LastDpe INT = 0
element MirArch1.Settings.arch_TotalDpe INT = 0
element MirArch1.State.st_CommandIn INT = 0
element MirArch1.State.st_StateOut INT = 0
element Arch1.state INT = 1
element Arch1.action.fileSwitch.progress INT = 0
element Arch1.size.maxDpElGet INT = 100
element Arch1.size.maxValuesGet INT = 1000
element Plant.temp FLOAT = 21.5
element Plant.rec.leaf INT = 1
format Plant.temp "%10.20f"
alias Plant.temp TempAlias
)";

struct Setup {
  Setup() {
    // The manager's log lines are not the fuzzer's business.
    std::freopen("/dev/null", "w", stdout);
    PlatformClock::useVirtual(1705309200000);
    ManClock::bind(&PlatformClock::nowMs);
    Platform::store().loadText(STORE, "store");
    g_rootManDpe = "Mir";
    g_rootLibrary = "/nonexistent/libNone";
    directory = "/tmp/mirelow_fuzz_" + std::to_string(getpid()) + "_";
    root = new ManRoot();
  }
  std::string directory;
  ManRoot* root;
  int turn = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  // A path of its own each time, so that the file is read again.
  const std::string path = setup.directory + std::to_string(setup.turn++ % 2) + ".cfg";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Platform::writeAsOtherManager("Mir.Settings.man_ConfigPath", TextVar(path.c_str()));
  setup.root->dpeGetSettings();
  setup.root->config();
  s_Exit = false;
  std::remove(path.c_str());
  return 0;
}
