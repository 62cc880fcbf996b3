#ifndef SELVANE_MANROOT_H
#define SELVANE_MANROOT_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "CharString.hxx"
#include "ManLog.h"
#include "ManMapper.h"
#include "Manager.hxx"
#include "dpeAnswer.h"

class ManDescStat;
class kivData;
class qelProp;

// The one manager object of Selvane: start-up, settings, statistics, the
// description file, the main loop, the alive counter, suspension after a
// critical fault and the orderly end.
class ManRoot : public Manager {
 public:
  // Rows of the statistics block.
  static constexpr int ROW_ANSWERS = 0;
  static constexpr int ROW_HOTLINKS = 1;
  static constexpr int ROW_UPDATE_QUEUE = 2;
  static constexpr int ROW_SET_QUEUE = 3;

  ManRoot(int argc, char** argv);
  // Run only by tests: the process ends without destroying the manager.
  ~ManRoot() override;

  // The platform's signal entry calls this for the signals `main` routes.
  void signalHandler(int sig) override;

  // The whole life of the manager; returns when it is to end.
  void run();
  // After a critical fault: dispatches and keeps the alive counter until
  // `s_Exit`.
  void suspend();
  void runoff();
  void state(int) {}
  int state() { return 0; }

  // `g_rootManDpe` + "." + `element`.
  static CharString dpeGetPath(const char* element);
  // Reads the settings into their destinations; false, after logging 10212,
  // when a required element could not be read.
  bool dpeGetSettings();
  // The alive counter: writes the manager number when forced or when the
  // period has passed since the last write.
  void dpeSetNum(bool force);
  // One alive-counter step; always true.
  bool parse();

  // Reads the description file and publishes its elements: 0 when every
  // description was built, -1 when the file could not be opened or a
  // description failed.
  int config();
  // The description of `gc_DPEs` at `index`; throws the int 0 for a bad one.
  static dpeDesc* desc(int index);

  // The main loop: turns until `s_Exit`.
  void serve();
  // One turn: applies the queued client sets, feeds and shows the
  // statistics, dispatches for 1 ms and keeps the alive counter.
  void turn();

  // How the signal handler ends the process: `reraise` for a fault signal
  // (default action, then the signal again), else abort. Tests replace it.
  using SignalEnd = void (*)(int sig, bool reraise);
  static void setSignalEnd(SignalEnd end);

  int m_argc;
  char** m_argv;
  CharString g_manConfigPath;
  int64_t g_manNumPeriod = 0;
  dpeAnswer* m_dpConnSettings = nullptr;
  pmapper<dpeDesc*> gc_DPEs;
  ManLog* m_stPvss = nullptr;
  std::atomic<bool> s_Suspend{false};

 private:
  // Step 5 of `run`: the three integer settings and the log settings.
  bool connectSettings();
  // Step 7 of `run`: the library's log options into the log settings.
  void writeBackLogOptions();
  // Applies one client set; a failure is logged, so that the next set is
  // still applied and this one finished.
  static void applySet(qelProp* prop, const kivData& value, const kivData& context);
  // Dispatches until the manager state has left `state`; false when `s_Exit`
  // was set meanwhile.
  static bool awaitStateChange(int32_t state);

  // Time of the last successful write of the alive counter, ms since the epoch.
  int64_t m_lastNumWrite = 0;
  // The log settings live until the manager goes.
  std::unique_ptr<ManDescStat> m_logSettings;
};

// The one manager object; never deleted by the program.
extern ManRoot* theRoot;

#endif
