// The main thread's side of sending: queueing query files, the supervision of the
// first item's send, flushes, the sender thread's start and the recovery of files
// left over from an earlier run.
#include <algorithm>
#include <string>

#include "ManClock.h"
#include "ManEscape.h"
#include "ManFiles.h"
#include "ManGlobals.h"
#include "ManKinds.h"
#include "ManParser.h"
#include "ManRoot.h"
#include "ManSender.h"
#include "Resources.hxx"
#include "yundlib_ex.h"

namespace {

constexpr int64_t FLUSH_STEP_MS = 100;

CharString joined(const std::deque<CharString>& replies) {
  CharString text;
  for (const CharString& reply : replies) text += reply;
  return text;
}

std::string inDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  const char last = directory.back();
  return last == '/' || last == '\\' ? directory + name : directory + "/" + name;
}

}  // namespace

void ManRoot::queueParser(std::unique_ptr<ManParser> parser) {
  m_Queue->queue(parser->releasePlugin());
  parser.reset();
  checkSender();
}

void ManRoot::mergeLast(oManParser& incoming) {
  m_Queue->mergeLast(incoming);
}

void ManRoot::dropQueued(const iManArchive& archive) {
  m_Queue->removeArchive(archive);
}

// Also with a negative file size: a file left open past its piece would take the
// next piece's rows, and a rejected answer there would discard them all.
void ManRoot::flushQueue(bool wait) {
  if (m_Queue->empty()) return;
  m_Queue->markComplete();
  // Files queued during the wait (metadata of command 20) are completed too, or the
  // wait would outlast them.
  while (wait && !m_Queue->empty() && !s_Exit && !s_Hold) {
    idle(FLUSH_STEP_MS);
    m_Queue->markComplete();
  }
}

bool ManRoot::startSender() {
  ManRoot* self = this;
  try {
    m_Sender.run(&ManRoot::netSender, 1, &self);
  } catch (int) {
    event(ETYP_ANY, EV_SENDER_THREAD, "The sender thread didn't started successfully");
    return false;
  }
  m_SenderStarted = true;
  // The name comes from the command line.
  event(ITYP_ANY, EV_STARTED, "The manager has been started with " + ManEscape::forLog(g_rootLibrary) + " library");
  return true;
}

void ManRoot::netSender(ManThread<ManRoot*>* thread) {
  ManRoot& root = *thread->arg(0);
  ManSender(*root.m_Queue, *root.m_Net, root.m_State).run();
}

void ManRoot::waitForSender(int32_t ms) {
  if (m_SenderStarted) m_Sender.wait(ms);
}

void ManRoot::checkSender() {
  m_Queue->applyKept();
  if (s_Exit || s_Hold) return;
  oManParser* item = m_Queue->first();
  if (item == nullptr) return;
  const int32_t status = item->sendStatus.load(std::memory_order_acquire);
  switch (status) {
    case ManSendQueue::WAITING:
      return;
    case ManSendQueue::SENDING:
      setState(ST_SENDING);
      if (m_TcpTimeoutMs > 0 && steadyTimeMs() - item->statusTime > m_TcpTimeoutMs) {
        event(ETYP_ANY, EV_SEND_TIMEOUT, "Send/receive timeout");
        s_Exit = true;
      }
      return;
    case ManSendQueue::SENT:
    case ManSendQueue::SENT_SLOWLY:
      log(STYP_SENDER, joined(item->replies), false);
      removeSent(status);
      return;
    case ManSendQueue::DEBUG_OUTCOME:
      log(WTYP_ANY, joined(item->replies), false);
      removeSent(status);
      return;
    case ManSendQueue::REPEAT:
      event(WTYP_ANY, EV_SEND_REPEAT, joined(item->replies));
      break;
    case ManSendQueue::FILE_PROBLEM:
      event(ETYP_ANY, EV_SEND_FILE, joined(item->replies));
      break;
    case ManSendQueue::CONNECTION_FAILED:
      switchRemoteHost();
      event(ETYP_ANY, EV_SEND_CONN, joined(item->replies));
      break;
    default:
      event(ETYP_ANY, EV_SEND_STOP, joined(item->replies));
      s_Exit = true;
      return;
  }
  // Sent again, unless archive command 40 dropped it while it was being sent: its
  // outcome is still reported above.
  if (m_Queue->firstDropped()) {
    m_Queue->removeFirst();
  } else {
    item->sendStatus.store(ManSendQueue::WAITING, std::memory_order_release);
  }
}

void ManRoot::removeSent(int32_t status) {
  // The other host is made current while no send can read it.
  if (status == ManSendQueue::SENT_SLOWLY) switchRemoteHost();
  m_Queue->removeFirst();
  event(TYP_NO, EV_CLEAR, CharString());
  if (m_LastCommand == CMD_RANGE || m_LastCommand == CMD_CONTINUOUS) setState(ST_READY);
}

void ManRoot::switchRemoteHost() {
  try {
    selectRemoteHost();
  } catch (const dpeAnswerEx& ex) {
    event(ETYP_ANY, EV_DATAPOINT, ex.mess());
  }
}

void ManRoot::recoverFiles() {
  std::vector<std::string> visited;
  for (const auto& archive : m_Archives) {
    const std::string directory = archive->dataPath.str();
    if (std::find(visited.begin(), visited.end(), directory) != visited.end()) continue;
    visited.push_back(directory);
    // Only a data directory of its own is cleared of what the plug-in refuses: the
    // project directory itself holds files of others.
    const bool shared = ManFiles::sameDirectory(directory, Resources::getProjDir().str());
    for (const std::string& name : ManFiles::listXml(directory)) {
      const std::string path = inDirectory(directory, name);
      auto parser = std::make_unique<ManParser>(ManParser::DATA, *archive, path.c_str());
      oManParser* plugin = parser->plugin();
      if (plugin == nullptr || plugin->files.empty()) {
        parser.reset();
        if (shared) {
          log(WTYP_ANY, ManEscape::forLog(path.c_str()) + " is not the plug-in's and stays in the project directory",
              false);
        } else {
          ManFiles::removeFile(path);
        }
        continue;
      }
      try {
        plugin->files.front()->reopen();
      } catch (const netFileEx& ex) {
        log(ETYP_ANY, ManEscape::forLog(ex.what()), false);
        continue;
      }
      queueParser(std::move(parser));
    }
  }
}
