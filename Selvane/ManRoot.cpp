/*
 * Runs the manager's life. The constructor registers the object as `theRoot` and builds the
 * statistics block. `run` connects to data and events, reads the settings, starts the server
 * library, publishes the description file and serves until exit. When the file fails, `suspend`
 * keeps dispatching and the alive counter going instead. Both paths end with a wait, so the
 * manager ends no earlier than the restart wait after the banner. `runoff` then disconnects each
 * published element and the settings and stops the library.
 */
#include "ManRoot.h"

#include <algorithm>

#include "ManDesc.h"
#include "ManDescStat.h"
#include "ManRsrc.h"
#include "SelvaneEvents.h"
#include "SignalLine.h"
#include "qelServer.h"
#include "zavolibs.h"

ManRoot* theRoot = nullptr;

namespace {

// The manager does not end earlier than this after its banner, so that the
// platform restarts it in order.
constexpr int64_t RESTART_WAIT_MS = 64000;
constexpr int STATE_RUN_DONE = 1090;
constexpr int STATE_SUSPENDED = 1200;

struct StatRow {
  const char* head;
  int calcAs;
  int showAs;
};

constexpr StatRow kStatRows[] = {
    // In the order of the ROW_ constants.
    {"      number of PVSS answer callbacks: ", CALC_SUM, SHOW_INT},
    {"     number of PVSS hotlink callbacks: ", CALC_SUM, SHOW_INT},
    {"  KIV async update queue current size: ", CALC_LAST, SHOW_INT},
    {"KIV sync/async set queue current size: ", CALC_LAST, SHOW_INT},
};

}  // namespace

ManRoot::ManRoot(int argc, char** argv)
    : Manager(ManagerIdentifier(API_MAN, Resources::ownManId().getManNum(), 0, 0)), m_argc(argc), m_argv(argv) {
  theRoot = this;
  SignalLine::prepare();
  m_stPvss = new ManLog("Manager operation/stability statistics", STYP_MANGENERAL, g_logInTimePeriod, true);
  // Rows are added in table order, so the ROW_ constants index them.
  for (const StatRow& row : kStatRows) m_stPvss->add(row.head, row.calcAs, row.showAs, false, nullptr);
}

ManRoot::~ManRoot() {
  // The server is taken off the global before it is deleted, so readers see null rather than a
  // freed object.
  if (qelServer* server = theServer.exchange(nullptr)) delete server;
  delete m_dpConnSettings;
  delete m_stPvss;
  if (theRoot == this) theRoot = nullptr;
}

bool ManRoot::awaitStateChange(int32_t state) {
  // Exit is checked before each dispatch of up to one second.
  while (Manager::getManagerState() == state) {
    if (s_Exit) return false;
    dpeAnswer::Dispatch(1000);
  }
  return true;
}

void ManRoot::run() {
  Manager::connectToData(3, nullptr, 0);
  if (!awaitStateChange(STATE_INIT)) return;
  Manager::connectToEvent(0);
  if (!awaitStateChange(STATE_ADJUST)) return;

  managerInfo("Selvane");
  // The restart wait is measured from the banner.
  const int64_t deadline = timeLongLong() + RESTART_WAIT_MS;

  if (dpeGetSettings() && connectSettings()) {
    log(TYP_ANY, EV_INITIALIZING, "The ZavoServer Manager is being initialized", true);
    zavolibsInit(m_argc, m_argv);
    writeBackLogOptions();
    while (theServer == nullptr && !s_Exit) dpeAnswer::Dispatch(100);
    if (config() < 0) {
      s_Stop = true;
      suspend();
    } else {
      zavolibsStart();
      serve();
    }
  }

  // A clock set back meanwhile does not stretch the wait beyond its full length.
  const int64_t rest = std::min(deadline - timeLongLong(), RESTART_WAIT_MS);
  if (rest > 0) {
    log(ITYP_ANY, CharString("Wait ") + std::to_string(rest).c_str() + " msec for proper automatic restart", true);
    dpeAnswer::grDispatch(rest);
  }
  runoff();
  state(STATE_RUN_DONE);
}

void ManRoot::suspend() {
  s_Suspend = true;
  state(STATE_SUSPENDED);
  log(TYP_ANY, EV_SUSPENDED, "ZavoServer Manager has been suspended by a critical fault", true);
  while (!s_Exit) {
    dpeAnswer::Dispatch(100);
    parse();
  }
  s_Suspend = false;
}

void ManRoot::runoff() {
  for (int i = 0; i < gc_DPEs.len(); ++i) {
    // Only `ManDesc` entries hold an element connection to end; other entries are skipped.
    if (auto* published = dynamic_cast<ManDesc*>(gc_DPEs.get(i))) published->disconnect();
  }
  if (m_dpConnSettings != nullptr) m_dpConnSettings->disconnect();
  zavolibsStop();
  log(TYP_ANY, "The ZavoServer Manager has been terminated", true);
}
