// The run of the manager: connection, start-up, the orderly end, the suspension,
// idle waits, manager commands and signals.
#include <algorithm>
#include <csignal>

#include "ManClock.h"
#include "ManElements.h"
#include "ManEscape.h"
#include "ManGlobals.h"
#include "ManKinds.h"
#include "ManParser.h"
#include "ManRoot.h"
#include "ManSettingWarning.h"
#include "ManSignal.h"
#include "SignalLine.h"
#include "dpeAnswer.h"
#include "yundlib_ex.h"

namespace {

// A manager that ends stays connected until this long after connecting, so that
// the platform restarts it in order.
constexpr int64_t RESTART_WAIT_MS = 64000;
constexpr int32_t CONNECT_DISPATCH_MS = 1000;
constexpr int32_t IDLE_STEP_MS = 10;

// Dispatches while the connection is in `state`; false when a stop was asked.
bool awaitConnection(ManagerState state) {
  while (Manager::getManagerState() == state) {
    if (s_Exit) return false;
    dpeAnswer::Dispatch(CONNECT_DISPATCH_MS);
  }
  return true;
}

}  // namespace

void ManRoot::run() {
  if (!connect()) return;
  switch (startUp()) {
    case Start::Suspend:
      suspend();
      return;
    case Start::End:
      break;
    case Start::Ready:
      // Without a plug-in nothing can be sent: the run ends in order.
      if (m_BindingFailed) {
        s_Exit = true;
      } else if (startSender()) {
        recoverFiles();
        command();
        commandArchives();
        gather();
      }
      break;
  }
  end();
}

bool ManRoot::connect() {
  Manager::connectToData(3, nullptr, 0);
  if (!awaitConnection(STATE_INIT)) return false;
  Manager::connectToEvent(0);
  if (!awaitConnection(STATE_ADJUST)) return false;
  managerInfo("Mirelow");
  m_Deadline = steadyTimeMs() + RESTART_WAIT_MS;
  return true;
}

ManRoot::Start ManRoot::startUp() {
  try {
    dpeGetSettings();
    selectRemoteHost();
  } catch (const dpeAnswerEx& ex) {
    if (!isHostListError(ex)) {
      event(ETYP_ANY, EV_DATAPOINT, ex.mess());
      return Start::Suspend;
    }
    log(WTYP_ANY, ex.mess(), false);
  }
  try {
    followSettings();
    followMaxSendTime();
    connectSettings();
  } catch (const dpeAnswerEx& ex) {
    event(ETYP_ANY, EV_REGISTER, ex.mess());
    return Start::End;
  }
  return config() < 0 ? Start::Suspend : Start::Ready;
}

void ManRoot::end() {
  // Never beyond the full wait, whatever the clock does meanwhile.
  const int64_t rest = std::min(m_Deadline - steadyTimeMs(), RESTART_WAIT_MS);
  if (rest > 0) {
    CharString text;
    text.format("Wait %lld msec for proper automatic restart", static_cast<long long>(rest));
    log(TYP_ANY, text, false);
    dpeAnswer::grDispatch(rest);
  }
  setState(ST_FINISHED);
  event(ITYP_ANY, EV_FINISHED, "The manager has been finished");
}

void ManRoot::suspend() {
  event(ETYP_ANY, EV_SUSPENDED, "Archive Manager has been suspended by a critical fault");
  setState(ST_SUSPENDED);
  // A command pending now is dropped: only a new one is applied. Without -db there is
  // none to read (writeOwnCode).
  if (!g_rootManDpe.isEmpty()) {
    try {
      m_LastCommand = dpeAnswer::dpeGetIntValue(dpeGetPath("State.st_CommandIn"));
    } catch (const dpeAnswerEx& ex) {
      log(WTYP_ANY, ex.mess(), false);
    }
  }
  idle(0);
}

void ManRoot::idle(int64_t ms) {
  const int64_t start = steadyTimeMs();
  while (ms == 0 || steadyTimeMs() - start < ms) {
    if (s_Exit || s_Hold) return;
    dpeAnswer::Dispatch(IDLE_STEP_MS);
    if (ms > 0) {
      checkSender();
      dpeSetNum();
    }
    command();
  }
}

void ManRoot::command() {
  const int32_t command = m_CommandIn;
  if (command == m_LastCommand) return;
  // Read again at every look, a refused port would be told at every look.
  if (m_RefusedDelivery == m_CommandDeliveries) return;
  switch (command) {
    case CMD_RANGE:
    case CMD_CONTINUOUS: {
      // Inside a pass no answer or slice may meet a changed record list.
      if (m_Gathering) return;
      const uint64_t delivery = m_CommandDeliveries;
      if (!reread()) {
        // The command did not do its work: written again (the platform also delivers it
        // with a change of another setting followed with it), it reads the settings again.
        if (m_PortRefused) m_RefusedDelivery = delivery;
        return;
      }
      if (command == CMD_CONTINUOUS && !writeMetadata()) return;
      break;
    }
    case CMD_EXIT:
      s_Exit = true;
      break;
    case CMD_HOLD:
      s_Hold = true;
      break;
    case 0:
      break;
    default:
      ManSettingWarning::warn(g_rootManDpe, "State.st_CommandIn", ManSettingWarning::number(int64_t{command}),
                              "is no command; nothing is done");
      break;
  }
  m_LastCommand = command;
  m_RefusedDelivery.reset();
}

bool ManRoot::reread() {
  try {
    try {
      dpeGetSettings();
    } catch (const dpeAnswerEx& ex) {
      if (!isHostListError(ex)) throw;
    }
    if (config() < 0) {
      s_Exit = true;
      return false;
    }
    for (const auto& archive : m_Archives) {
      if (!archive->dpeGetRefs(true)) {
        s_Exit = true;
        return false;
      }
      archive->online(true);
    }
  } catch (const dpeAnswerEx& ex) {
    event(ETYP_ANY, EV_DATAPOINT, ex.mess());
    s_Exit = true;
    return false;
  }
  // Nothing could be sent: the manager stays as it was, held or not.
  if (m_PortRefused) return false;
  s_Hold = false;
  setState(ST_READY);
  return true;
}

bool ManRoot::writeMetadata() {
  if (m_BindingFailed) return true;
  for (const auto& archive : m_Archives) {
    auto parser = std::make_unique<ManParser>(ManParser::METADATA, *archive, nullptr);
    oManParser* plugin = parser->plugin();
    if (plugin == nullptr || plugin->files.empty()) {
      archive->event(ETYP_ANY, EV_ARCHIVE, archive->name + " plug-in parser not created");
      s_Exit = true;
      return false;
    }
    try {
      plugin->begin(true);
      plugin->files.front()->open(true);
      plugin->take(nullptr);
      plugin->files.front()->close();
    } catch (const netFileEx& ex) {
      parser.reset();
      archive->event(ETYP_ANY, EV_METADATA, ManEscape::forLog(ex.what()));
      // The suspension records the command itself.
      suspend();
      return false;
    }
    queueParser(std::move(parser));
  }
  return true;
}

// May run in signal context: the line is written without the log's buffers.
void ManRoot::signalHandler(int sig) {
  const char* name = ManSignal::name(sig);
  if (name == nullptr) {
    SignalLine::write(TYP_ANY, "The manager has got an unknown signal");
    Manager::signalHandler(sig);
    return;
  }
  SignalLine::write(TYP_ANY, "The manager being terminated by ", name);
  s_Exit = true;
  if (ManSignal::isFatal(sig)) ManSignal::abortProcess();
}
